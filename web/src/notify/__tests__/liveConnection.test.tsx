import { act } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NotificationItem } from "../../lib/types";
import { FakeWebSocket } from "../../test/fakeWebSocket";
import { HANDSHAKE_TIMEOUT_MS } from "../backoff";
import {
  FIRST_PAGE,
  REGISTER,
  UNREAD_COUNT,
  advance,
  failing,
  httpFailure,
  installGrantedNotifications,
  installNotifyService,
  makeItem,
  makeToken,
  mountProvider,
  probe,
  type NotifyService,
} from "./notifyService";

let service: NotifyService;
let shown: { title: string; body?: string }[];

const socketCount = () => service.sockets.instances.length;

async function serverClose(socket: FakeWebSocket, code: number) {
  await act(async () => socket.serverClose(code));
}

async function receive(socket: FakeWebSocket, frame: unknown) {
  await act(async () => socket.receive(frame));
}

/** Mounts the provider and takes its first socket to Live. */
async function goLive(page: NotificationItem[] = []) {
  service.on(FIRST_PAGE, { notifications: page, next_cursor: null });
  service.on(UNREAD_COUNT, { unread_count: page.filter((i) => !i.read_at).length });
  const view = await mountProvider();
  const socket = service.sockets.latest();
  socket.open();
  await receive(socket, { type: "auth_ok" });
  return { view, socket };
}

/** Asserts that the next socket appears exactly `ms` after now (not 1 ms earlier). */
async function expectReconnectAfter(ms: number) {
  const before = socketCount();
  if (ms > 0) {
    await advance(ms - 1);
    expect(socketCount(), `no socket before ${ms} ms`).toBe(before);
  }
  await advance(ms > 0 ? 1 : 0);
  expect(socketCount(), `a socket after ${ms} ms`).toBe(before + 1);
}

const notification = (item: unknown) => ({ type: "notification", notification: item });

async function expectNoReconnect() {
  const before = socketCount();
  await advance(120_000);
  expect(socketCount()).toBe(before);
}

/**
 * Closes the current socket with `code` and runs timers until the reconnect
 * has opened the next socket (none when the close schedules nothing). Only so
 * far: a new socket left waiting gives up on its own after a while.
 */
async function dropAndReconnect(code = 1006) {
  const before = socketCount();
  await serverClose(service.sockets.latest(), code);
  for (let i = 0; i < 10 && socketCount() === before; i++) {
    await act(async () => {
      await vi.advanceTimersToNextTimerAsync();
    });
    await advance();
  }
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(Math, "random").mockReturnValue(0);
  service = installNotifyService();
  shown = installGrantedNotifications();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("connecting", () => {
  it("authenticates with the registration and the newest listed id, and is live on auth_ok", async () => {
    service.on(FIRST_PAGE, { notifications: [makeItem(5), makeItem(4)], next_cursor: null });
    await mountProvider();
    const socket = service.sockets.latest();
    expect(socket.url).toBe("ws://127.0.0.1:47600/notify/v1/ws");
    socket.open();
    expect(socket.sent).toEqual([{ type: "auth", access_token: "tok-1", device_id: "dev-1", last_notification_id: 5 }]);
    expect(probe.current.connected).toBe(false);
    await receive(socket, { type: "auth_ok" });
    expect(probe.current.connected).toBe(true);
  });

  it("sends the id of the newest pushed notification when it authenticates again", async () => {
    const { socket } = await goLive([makeItem(99)]);
    await receive(socket, { type: "notification", notification: makeItem("100") });
    await dropAndReconnect();
    service.sockets.latest().open();
    expect(service.sockets.latest().sent[0]).toMatchObject({ type: "auth", last_notification_id: "100" });
  });

  it("keeps trying when the page may not connect to the socket's address, and shows no connection", async () => {
    let refused = 0;
    service.sockets.refuse = () => (refused += 1) > 0;
    await mountProvider();
    expect(probe.current.enabled).toBe(true);
    expect(probe.current.connected).toBe(false);
    expect(refused).toBe(1);
    await advance(500);
    expect(refused).toBe(2);
  });
});

describe("close codes", () => {
  it.each([
    // code, forced token requests, registrations, delay until the next socket
    [4002, 1, 0, 0],
    [4003, 0, 1, 1000],
    [4001, 0, 0, 500],
    [1006, 0, 0, 500],
    [1011, 0, 0, 500],
  ])(
    "close %i: %i token renewal(s), %i registration(s), next socket after %i ms",
    async (code, renewals, registrations, delay) => {
      const { socket } = await goLive();
      const tokens = service.tokenRequests();
      const registered = service.calls(REGISTER).length;
      await serverClose(socket, code);
      expect(probe.current.connected).toBe(false);
      await expectReconnectAfter(delay);
      expect(service.tokenRequests() - tokens).toBe(renewals);
      expect(service.calls(REGISTER).length - registered).toBe(registrations);
    },
  );

  it.each([4002, 4003])("counts the reconnect after %i as an attempt", async (code) => {
    const { socket } = await goLive();
    await serverClose(socket, code);
    await advance(1000);
    await serverClose(service.sockets.latest(), 1006);
    await expectReconnectAfter(1000);
  });

  it("schedules nothing when the renewal after 4002 fails", async () => {
    const { socket } = await goLive();
    service.tokenReply = failing(httpFailure(500));
    await serverClose(socket, 4002);
    await expectNoReconnect();
  });

  it("schedules nothing when there is no token to register with after 4003", async () => {
    const { socket } = await goLive();
    service.tokenReply = failing(httpFailure(503));
    vi.setSystemTime(Date.now() + 3600 * 1000);
    await serverClose(socket, 4003);
    await expectNoReconnect();
  });

  it("stops for good when the registration after 4003 fails; online is ignored", async () => {
    const { socket } = await goLive();
    service.on(REGISTER, failing(httpFailure(500)));
    await serverClose(socket, 4003);
    await expectNoReconnect();
    await act(async () => window.dispatchEvent(new Event("online")));
    await expectNoReconnect();
  });

  it("stops after four 4001 closes in a row without auth_ok: three reconnects", async () => {
    await mountProvider();
    for (let i = 0; i < 4; i++) await dropAndReconnect(4001);
    expect(socketCount()).toBe(4);
    await act(async () => window.dispatchEvent(new Event("online")));
    await expectNoReconnect();
  });

  it("starts the backoff afresh after auth_ok", async () => {
    await mountProvider();
    for (let i = 0; i < 5; i++) await dropAndReconnect();
    const socket = service.sockets.latest();
    socket.open();
    await receive(socket, { type: "auth_ok" });
    await serverClose(socket, 1006);
    await expectReconnectAfter(500);
  });

  it.each([
    [0, 15000],
    [0.99999, 30000],
  ])("keeps the backoff within 15..30 s however many reconnects failed (random %f)", async (random, atMost) => {
    vi.mocked(Math.random).mockReturnValue(random);
    await mountProvider();
    for (let i = 0; i < 40; i++) await dropAndReconnect();
    await serverClose(service.sockets.latest(), 1006);
    const before = socketCount();
    await advance(14_999);
    expect(socketCount()).toBe(before);
    await advance(atMost - 14_999);
    expect(socketCount()).toBe(before + 1);
  });
});

describe("a handshake the service never finishes", () => {
  it.each<[string, (socket: FakeWebSocket) => void]>([
    ["the connection is never accepted", () => {}],
    ["the socket opens but auth is never answered", (socket) => socket.open()],
  ])("%s: the socket is given up, retried with backoff, and live again once the service answers", async (_n, hang) => {
    service.on(FIRST_PAGE, { notifications: [makeItem(1)], next_cursor: null });
    await mountProvider();
    const first = service.sockets.latest();
    hang(first);
    await advance(HANDSHAKE_TIMEOUT_MS - 1);
    expect(first.readyState, "still waited for").toBeLessThan(FakeWebSocket.CLOSING);
    await advance(1);
    expect(first.readyState, "closed by the client").toBe(FakeWebSocket.CLOSING);
    expect(probe.current.connected).toBe(false);
    await expectReconnectAfter(500);

    // Hanging again backs off further; the first socket's late close starts nothing.
    hang(service.sockets.latest());
    await advance(HANDSHAKE_TIMEOUT_MS);
    await serverClose(first, 1006);
    await expectReconnectAfter(1000);

    const socket = service.sockets.latest();
    socket.open();
    await receive(socket, { type: "auth_ok" });
    expect(probe.current.connected).toBe(true);
    await receive(socket, notification(makeItem(2)));
    expect(probe.current.items.map((i) => i.id)).toEqual([2, 1]);
    expect(shown.map((s) => s.title)).toEqual(["Bildirim 2"]);
    await advance(120_000);
    expect(socketCount(), "a live socket is kept").toBe(3);
    expect(socket.readyState).toBe(FakeWebSocket.OPEN);
  });
});

describe("online event", () => {
  it("cancels a pending reconnect, connects at once and starts the backoff afresh", async () => {
    await mountProvider();
    for (let i = 0; i < 3; i++) await dropAndReconnect();
    await serverClose(service.sockets.latest(), 1006);
    const before = socketCount();
    await act(async () => window.dispatchEvent(new Event("online")));
    expect(socketCount()).toBe(before + 1);
    // Past the cancelled timer's 4 s, short of the new socket's handshake time-out.
    await advance(HANDSHAKE_TIMEOUT_MS - 1);
    expect(socketCount(), "the cancelled timer never fires").toBe(before + 1);
    await serverClose(service.sockets.latest(), 1006);
    await expectReconnectAfter(500);
  });

  it("does nothing while a socket exists", async () => {
    await goLive();
    await act(async () => window.dispatchEvent(new Event("online")));
    await advance(60_000);
    expect(socketCount()).toBe(1);
  });

  it("opens the connection a failed first page left out", async () => {
    service.on(FIRST_PAGE, failing(httpFailure(500)));
    await mountProvider();
    expect(socketCount()).toBe(0);
    await act(async () => window.dispatchEvent(new Event("online")));
    expect(socketCount()).toBe(1);
  });

  it("opens one socket when online arrives while a 4002 close waits for its renewal", async () => {
    const { socket } = await goLive();
    let renew!: () => void;
    service.tokenReply = (n) => new Promise((resolve) => (renew = () => resolve(makeToken(n))));
    await serverClose(socket, 4002);
    await act(async () => window.dispatchEvent(new Event("online")));
    await act(async () => renew());
    await advance(HANDSHAKE_TIMEOUT_MS - 1);
    expect(socketCount()).toBe(2);
  });
});

describe("unmount", () => {
  it("closes a live socket with 1000 and reconnects no more", async () => {
    const { view, socket } = await goLive();
    view.unmount();
    expect(socket.closedWith).toBe(1000);
    socket.serverClose(1000);
    window.dispatchEvent(new Event("online"));
    await advance(120_000);
    expect(socketCount()).toBe(1);
  });

  it("opens no socket when it comes while a reconnect waits for a new token", async () => {
    const { view, socket } = await goLive();
    let answer!: () => void;
    service.tokenReply = (n) => new Promise((resolve) => (answer = () => resolve(makeToken(n))));
    vi.setSystemTime(Date.now() + 3600 * 1000);
    await serverClose(socket, 1006);
    await advance(500);
    view.unmount();
    await act(async () => answer());
    await advance(120_000);
    expect(socketCount()).toBe(1);
  });

  it("cancels a pending reconnect", async () => {
    const { view, socket } = await goLive();
    await serverClose(socket, 1006);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
    await advance(120_000);
    expect(socketCount()).toBe(1);
  });
});

describe("pushed notifications", () => {
  it.each<[string, string, unknown[], string[], number, NotificationItem["id"][]]>([
    // name, preference, frames → titles shown, unread, ids passed to listeners
    [
      "a sync of three new unread items",
      "1",
      [{ type: "sync", notifications: [makeItem(7), makeItem(8), makeItem(9)] }],
      ["Bildirim 7", "Bildirim 8", "Bildirim 9"],
      4,
      [7, 8, 9],
    ],
    [
      "a new item that is already read",
      "1",
      [notification(makeItem(7, { read_at: "2025-03-01T10:00:00.000Z" }))],
      [],
      1,
      [7],
    ],
    [
      "new unread items with the preference off",
      "0",
      [notification(makeItem(7)), notification(makeItem(8))],
      [],
      3,
      [7, 8],
    ],
    [
      "items of the first page again",
      "1",
      [{ type: "sync", notifications: [makeItem(1), makeItem(2, { title: "yeni" })] }],
      [],
      1,
      [],
    ],
    [
      "the same new item twice in one sync",
      "1",
      [{ type: "sync", notifications: [makeItem(7), makeItem(7)] }],
      ["Bildirim 7"],
      2,
      [7],
    ],
  ])("%s", async (_name, preference, frames, titles, unread, heard) => {
    localStorage.setItem("velto.notificationsEnabled", preference);
    const { socket } = await goLive([makeItem(2), makeItem(1, { read_at: "2025-01-01T00:00:00.000Z" })]);
    const listener = vi.fn((item: NotificationItem) => item.id);
    act(() => void probe.current.subscribe(listener));
    for (const frame of frames) await receive(socket, frame);
    expect(shown.map((s) => s.title)).toEqual(titles);
    expect(probe.current.unread).toBe(unread);
    expect(listener.mock.calls.map(([item]) => item.id)).toEqual(heard);
  });

  const READ = "2025-03-01T10:00:00.000Z";
  const items = (from: number, count: number, overrides: (id: number) => Partial<NotificationItem> = () => ({})) =>
    Array.from({ length: count }, (_, i) => makeItem(from + i, overrides(from + i)));
  const titles = (from: number, count: number) => items(from, count).map((item) => item.title);

  it.each<[string, unknown[], string[], number, number]>([
    // name, frames → system notifications raised, unread afterwards, items passed to listeners
    [
      "a sync of 3,000 new unread items",
      [{ type: "sync", notifications: items(10, 3000) }],
      [...titles(10, 5), "2995 yeni bildirim"],
      3001,
      3000,
    ],
    ["a sync of six", [{ type: "sync", notifications: items(10, 6) }], [...titles(10, 5), "1 yeni bildirim"], 7, 6],
    ["a sync of five", [{ type: "sync", notifications: items(10, 5) }], titles(10, 5), 6, 5],
    [
      // Only new unread items count, for the five and for the summary.
      "a sync of a listed item, read items and new ones",
      [
        {
          type: "sync",
          notifications: [makeItem(1), ...items(10, 20, (id) => (id % 2 === 0 ? { read_at: READ } : {}))],
        },
      ],
      ["Bildirim 11", "Bildirim 13", "Bildirim 15", "Bildirim 17", "Bildirim 19", "5 yeni bildirim"],
      11,
      20,
    ],
    ["eight notifications one at a time", items(10, 8).map(notification), titles(10, 8), 9, 8],
    [
      "two large syncs, each capped on its own",
      [
        { type: "sync", notifications: items(10, 7) },
        { type: "sync", notifications: items(100, 9) },
      ],
      [...titles(10, 5), "2 yeni bildirim", ...titles(100, 5), "4 yeni bildirim"],
      17,
      16,
    ],
  ])("%s", async (_name, frames, raised, unread, heard) => {
    const { socket } = await goLive([makeItem(1)]);
    const listener = vi.fn();
    act(() => void probe.current.subscribe(listener));
    for (const frame of frames) await receive(socket, frame);
    expect(shown.map((s) => s.title)).toEqual(raised);
    // A summary has no body of its own.
    expect(shown.filter((s) => s.body === "").map((s) => s.title)).toEqual(
      raised.filter((t) => t.endsWith(" yeni bildirim")),
    );
    // The cap is on the desktop only: the count (one listed unread item to begin with) and the screens see every item.
    expect(probe.current.unread).toBe(unread);
    expect(listener).toHaveBeenCalledTimes(heard);
  });

  it("updates a known notification and acknowledges it again, but counts and announces it once", async () => {
    const { socket } = await goLive();
    const listener = vi.fn();
    act(() => void probe.current.subscribe(listener));
    await receive(socket, notification(makeItem(9)));
    await receive(socket, notification({ id: 9, title: "Güncellendi" }));
    expect(socket.sentOfType("ack")).toEqual([
      { type: "ack", notification_id: 9 },
      { type: "ack", notification_id: 9 },
    ]);
    expect(probe.current.items.map((i) => [i.id, i.title, i.body])).toEqual([[9, "Güncellendi", "Gövde 9"]]);
    expect(probe.current.unread).toBe(1);
    expect(shown).toHaveLength(1);
    expect(listener).toHaveBeenCalledTimes(1);
  });

  it("acknowledges a notification whose subscriber fails", async () => {
    const { socket } = await goLive();
    act(
      () =>
        void probe.current.subscribe(() => {
          throw new Error("screen failed");
        }),
    );
    expect(() => act(() => socket.receive(notification(makeItem(4))))).toThrow("screen failed");
    expect(socket.sentOfType("ack")).toEqual([{ type: "ack", notification_id: 4 }]);
  });

  it("shows the system notification with the item's title and body", async () => {
    const { socket } = await goLive();
    await receive(socket, notification(makeItem(3, { title: "Yeni giriş", body: "Ankara'dan giriş yapıldı." })));
    expect(shown).toEqual([{ title: "Yeni giriş", body: "Ankara'dan giriş yapıldı." }]);
  });

  it("sets the count on sync_complete", async () => {
    const { socket } = await goLive();
    await receive(socket, { type: "sync", notifications: [makeItem(7), makeItem(8), makeItem(9)] });
    expect(probe.current.unread).toBe(3);
    await receive(socket, { type: "sync_complete", unread_count: 12 });
    expect(probe.current.unread).toBe(12);
  });

  it.each([
    [
      "read_all keeps existing read times",
      { read_all: true, unread_count: 0 },
      [
        [3, "2025-03-05T12:00:00.000Z"],
        [2, "2025-01-01T00:00:00.000Z"],
        [1, "2025-03-05T12:00:00.000Z"],
      ],
      0,
    ],
    [
      "read ids",
      { read_ids: [1, "99"], unread_count: 1 },
      [
        [3, null],
        [2, "2025-01-01T00:00:00.000Z"],
        [1, "2025-03-05T12:00:00.000Z"],
      ],
      1,
    ],
    [
      "archived ids leave",
      { archived_ids: ["3"], unread_count: 1 },
      [
        [2, "2025-01-01T00:00:00.000Z"],
        [1, null],
      ],
      1,
    ],
  ])("applies a state message: %s", async (_name, members, expected, unread) => {
    vi.setSystemTime(new Date("2025-03-05T12:00:00.000Z"));
    const { socket } = await goLive([makeItem(3), makeItem(2, { read_at: "2025-01-01T00:00:00.000Z" }), makeItem(1)]);
    await receive(socket, { type: "state", ...members });
    expect(probe.current.items.map((i) => [i.id, i.read_at])).toEqual(expected);
    expect(probe.current.unread).toBe(unread);
  });
});

describe("frames the client cannot use", () => {
  it.each([
    ["text that is not JSON", "{oops"],
    ["a JSON text", '"auth_ok"'],
    ["an empty object", {}],
    ["an unknown type", { type: "hello", notification: makeItem(50) }],
    ["a notification that is not an object", { type: "notification", notification: [makeItem(50)] }],
    ["a notification without an id", { type: "notification", notification: { title: "?" } }],
    ["a notification whose id is an object", { type: "notification", notification: { id: { n: 50 } } }],
    ["a notification whose id is a list", { type: "notification", notification: { id: [50] } }],
    ["a sync whose list is not a list", { type: "sync", notifications: "x" }],
    ["a state whose members are odd", { type: "state", unread_count: "7", read_ids: 1, archived_ids: { 1: true } }],
    ["a signal without a topic", { type: "signal" }],
    ["a binary frame", new ArrayBuffer(8)],
  ])("ignores %s and goes on working", async (_name, frame) => {
    const { socket } = await goLive([makeItem(1)]);
    await receive(socket, frame);
    expect(probe.current.items.map((i) => i.id)).toEqual([1]);
    expect(probe.current.unread).toBe(1);
    expect(probe.current.connected).toBe(true);
    expect(socket.sentOfType("ack")).toEqual([]);

    await receive(socket, notification(makeItem(2)));
    expect(probe.current.items.map((i) => i.id)).toEqual([2, 1]);
    expect(socket.sentOfType("ack")).toEqual([{ type: "ack", notification_id: 2 }]);
  });

  it("shows a title or body that is not text as nothing", async () => {
    const { socket } = await goLive();
    await receive(socket, notification({ ...makeItem(4), title: { tr: "x" }, body: null }));
    expect(shown).toEqual([{ title: "", body: "" }]);
  });
});
