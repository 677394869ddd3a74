import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../lib/bridge";
import type { NotificationItem } from "../../lib/types";
import {
  DELETE,
  FIRST_PAGE,
  UNREAD_COUNT,
  failing,
  httpFailure,
  installNotifyService,
  makeItem,
  mountProvider,
  probe,
  run,
  type NotifyCall,
  type NotifyService,
} from "./notifyService";

const NOW = new Date("2025-03-05T12:00:00.000Z");
let service: NotifyService;

const listed = () => probe.current.items.map((item) => [item.id, item.read_at]);

/** Starts the provider with `items` as the first page. */
async function mountWith(items: NotificationItem[], extra: { next_cursor?: string | null; unread?: number } = {}) {
  service.on(FIRST_PAGE, { notifications: items, next_cursor: extra.next_cursor ?? null });
  service.on(UNREAD_COUNT, { unread_count: extra.unread ?? items.filter((i) => !i.read_at).length });
  await mountProvider();
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  service = installNotifyService();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("reload and loadMore", () => {
  it("replaces the list with the first page instead of merging into it", async () => {
    await mountWith([makeItem(3), makeItem(2)]);
    service.on(FIRST_PAGE, { notifications: [makeItem(5), makeItem(4)], next_cursor: "c1" });
    await run(() => probe.current.reload());
    expect(listed()).toEqual([
      [5, null],
      [4, null],
    ]);
    expect(probe.current.nextCursor).toBe("c1");
  });

  it("asks for nothing without a cursor", async () => {
    await mountWith([makeItem(1)]);
    const before = service.calls().length;
    await run(() => probe.current.loadMore());
    expect(service.calls().length).toBe(before);
  });

  it("merges the next page, asking with the cursor encoded", async () => {
    await mountWith([makeItem(40), makeItem(39)], { next_cursor: "a b/c&d" });
    const route = "GET /v1/notifications?limit=30&cursor=a%20b%2Fc%26d";
    service.on(route, {
      notifications: [makeItem(39, { read_at: "2025-01-01T00:00:00.000Z" }), makeItem(12)],
      next_cursor: null,
    });
    await run(() => probe.current.loadMore());
    expect(service.calls(route)).toHaveLength(1);
    expect(listed()).toEqual([
      [40, null],
      [39, "2025-01-01T00:00:00.000Z"],
      [12, null],
    ]);
    expect(probe.current.nextCursor).toBeNull();
  });

  it.each([
    ["a text", "Sunucu hazır değil"],
    ["null", null],
    ["a list", [makeItem(9)]],
    ["an object whose list is not a list", { notifications: "none", next_cursor: "x" }],
  ])("ignores a page that is %s", async (_name, reply) => {
    await mountWith([makeItem(2)], { next_cursor: "c1" });
    service.on(FIRST_PAGE, reply);
    service.on("GET /v1/notifications?limit=30&cursor=c1", reply);
    await run(() => probe.current.reload());
    await run(() => probe.current.loadMore());
    expect(listed()).toEqual([[2, null]]);
    expect(probe.current.nextCursor).toBe("c1");
  });

  it("drops page items without a usable id and keeps the rest", async () => {
    await mountWith([
      makeItem(2),
      { title: "kimliksiz" } as unknown as NotificationItem,
      { ...makeItem(1), id: null } as unknown as NotificationItem,
    ]);
    expect(listed()).toEqual([[2, null]]);
  });

  it.each([
    ["a text", "3"],
    ["a negative count", { unread_count: -2 }],
    ["a missing count", {}],
  ])("keeps the unread count when the service answers %s", async (_name, reply) => {
    await mountWith([makeItem(2)], { unread: 4 });
    service.on(UNREAD_COUNT, reply);
    await run(() => probe.current.reload());
    expect(probe.current.unread).toBe(4);
  });
});

describe("actions", () => {
  const items = [makeItem(3), makeItem(2, { read_at: "2025-01-01T00:00:00.000Z" }), makeItem(1)];

  it.each<[string, (c: typeof probe.current) => Promise<unknown>, string, (string | number | null)[][], number]>([
    [
      "markRead",
      (c) => c.markRead(3),
      "POST /v1/notifications/3/read",
      [
        [3, NOW.toISOString()],
        [2, "2025-01-01T00:00:00.000Z"],
        [1, null],
      ],
      7,
    ],
    [
      "open",
      (c) => c.open(items[2]),
      "POST /v1/notifications/1/open",
      [
        [3, null],
        [2, "2025-01-01T00:00:00.000Z"],
        [1, NOW.toISOString()],
      ],
      7,
    ],
    [
      "archive",
      (c) => c.archive(3),
      "POST /v1/notifications/3/archive",
      [
        [2, "2025-01-01T00:00:00.000Z"],
        [1, null],
      ],
      7,
    ],
    [
      "readAll",
      (c) => c.readAll(),
      "POST /v1/notifications/read-all",
      [
        [3, NOW.toISOString()],
        [2, "2025-01-01T00:00:00.000Z"],
        [1, NOW.toISOString()],
      ],
      0,
    ],
  ])("%s calls the service, then changes the list", async (_name, action, route, expected, unread) => {
    await mountWith(items, { unread: 2 });
    service.on(route, null);
    service.on(UNREAD_COUNT, { unread_count: 7 });
    const countsBefore = service.calls(UNREAD_COUNT).length;
    await run(() => action(probe.current));
    expect(service.calls(route)).toHaveLength(1);
    expect(listed()).toEqual(expected);
    expect(probe.current.unread).toBe(unread);
    // readAll knows the count is 0; the others ask the service.
    expect(service.calls(UNREAD_COUNT).length - countsBefore).toBe(route.endsWith("read-all") ? 0 : 1);
  });

  it.each([
    ["markRead", (c: typeof probe.current) => c.markRead(3), "POST /v1/notifications/3/read"],
    ["readAll", (c: typeof probe.current) => c.readAll(), "POST /v1/notifications/read-all"],
    ["archive", (c: typeof probe.current) => c.archive(3), "POST /v1/notifications/3/archive"],
  ])("%s changes nothing when the service call fails", async (_name, action, route) => {
    await mountWith(items, { unread: 2 });
    service.on(route, failing(httpFailure(500)));
    const { error } = await run(() => action(probe.current));
    expect(error).toBeInstanceOf(ApiError);
    expect(listed()).toEqual(items.map((i) => [i.id, i.read_at]));
    expect(probe.current.unread).toBe(2);
  });
});

describe("remove", () => {
  const many = Array.from({ length: 250 }, (_, i) => makeItem(250 - i));
  const allIds = many.map((item) => item.id);

  it("deletes 250 ids in slices of 100, 100 and 50; a failed third slice keeps the first 200 deleted", async () => {
    await mountWith(many, { unread: 250 });
    let n = 0;
    service.on(DELETE, () => {
      n += 1;
      if (n === 3) throw httpFailure(502);
      return { unread_count: 250 - n * 100 };
    });
    const { error } = await run(() => probe.current.remove(allIds));
    expect(service.calls(DELETE).map((c) => (c.body as { ids: unknown[] }).ids)).toEqual([
      allIds.slice(0, 100),
      allIds.slice(100, 200),
      allIds.slice(200),
    ]);
    expect((error as ApiError).status).toBe(502);
    expect(probe.current.items.map((i) => i.id)).toEqual(allIds.slice(200));
    expect(probe.current.unread).toBe(50);
  });

  it("resolves with no ids left once every slice passed", async () => {
    await mountWith(many.slice(0, 120), { unread: 120 });
    service.on(DELETE, (call: NotifyCall) => ({
      unread_count: (call.body as { ids: unknown[] }).ids.length === 100 ? 20 : 0,
    }));
    const { value } = await run(() => probe.current.remove(allIds.slice(0, 120)));
    expect(value).toEqual([]);
    expect(probe.current.items).toEqual([]);
    expect(probe.current.unread).toBe(0);
  });

  it("keeps the unread count when a reply carries none", async () => {
    await mountWith([makeItem(2), makeItem(1)], { unread: 2 });
    service.on(DELETE, "ok");
    await run(() => probe.current.remove([2]));
    expect(listed()).toEqual([[1, null]]);
    expect(probe.current.unread).toBe(2);
  });

  it("keeps a change that arrived while a slice was waiting", async () => {
    await mountWith([makeItem(2), makeItem(1)]);
    let answer!: (value: unknown) => void;
    service.on(DELETE, () => new Promise((resolve) => (answer = resolve)));
    service.on("POST /v1/notifications/1/read", null);
    let removing!: Promise<unknown>;
    await run(async () => {
      removing = probe.current.remove([2]);
    });
    await run(() => probe.current.markRead(1));
    await run(async () => {
      answer({ unread_count: 0 });
      await removing;
    });
    expect(listed()).toEqual([[1, NOW.toISOString()]]);
  });
});
