import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningServer } from "../server.js";
import { notificationView } from "../store/notify-records.js";
import { TOKEN_TTL_MS } from "../store/notify-state.js";
import { AppClient, IHSAN, withServer, ZEYNEP } from "../test-support/client.js";
import {
  NotifyClient,
  notifySession,
  notifyToken,
  signIn,
  signInZeynep,
  type Item,
  type Page,
} from "../test-support/notify.js";

let server: RunningServer;
before(async () => {
  server = await withServer();
});
after(() => server.close());
beforeEach(() => server.store.reset());

const admin = (path: string, body?: unknown) => new AppClient(server.origin).post(`/__test/notify/${path}`, body);

describe("POST /api/notify/token", () => {
  it("gives a signed-in device a token, the live URL on the same port, and its installation", async () => {
    const app = await signIn(server.origin);
    const before = Date.now();
    const token = await notifyToken(app);
    const answered = Date.now();
    assert.deepEqual(Object.keys(token), ["accessToken", "expiresAt", "wsUrl", "device"]);
    assert.match(token.accessToken, /^[A-Za-z0-9_-]{40,}$/);
    assert.ok(Number.isInteger(token.expiresAt));
    // Whole seconds, taken while the request ran (however long a busy machine made it).
    const expiresAtMs = token.expiresAt * 1000;
    assert.ok(
      expiresAtMs > before + TOKEN_TTL_MS - 1000 && expiresAtMs <= answered + TOKEN_TTL_MS,
      `expiresAt ${token.expiresAt}`,
    );
    assert.equal(token.wsUrl, `ws://127.0.0.1:${server.port}/notify/v1/ws`);
    assert.equal(token.device.name, "Velto Panel");
    assert.match(token.device.installationId, /^[0-9a-f]{32}$/);

    const again = await notifyToken(app);
    assert.notEqual(again.accessToken, token.accessToken);
    assert.equal(again.device.installationId, token.device.installationId, "one installation per signed-in device");
    const other = await notifyToken(await signIn(server.origin));
    assert.notEqual(other.device.installationId, token.device.installationId);
  });

  // The session is checked before the switch: a signed-out app learns that first.
  const cases: { name: string; signedIn: boolean; enabled: boolean; status: number; error?: string }[] = [
    { name: "no session", signedIn: false, enabled: true, status: 401, error: "UNAUTHORIZED" },
    { name: "no session, notifications off", signedIn: false, enabled: false, status: 401, error: "UNAUTHORIZED" },
    { name: "notifications off", signedIn: true, enabled: false, status: 503, error: "NOTIFY_DISABLED" },
    { name: "notifications on", signedIn: true, enabled: true, status: 200 },
  ];
  for (const c of cases) {
    it(`${c.name} → ${c.status}`, async () => {
      const app = c.signedIn ? await signIn(server.origin) : new AppClient(server.origin);
      assert.equal((await admin("enabled", { enabled: c.enabled })).status, 200);
      const res = await app.post("/api/notify/token");
      assert.equal(res.status, c.status);
      if (c.error) assert.deepEqual(res.body, { error: c.error });
    });
  }

  it("notifications come back on when switched on, and with a reset", async () => {
    const app = await signIn(server.origin);
    await admin("enabled", { enabled: false });
    await admin("enabled", { enabled: true });
    assert.equal((await app.post("/api/notify/token")).status, 200);
    await admin("enabled", { enabled: false });
    await server.store.reset();
    assert.equal((await (await signIn(server.origin)).post("/api/notify/token")).status, 200);
  });
});

describe("bearer token on /notify/v1/", () => {
  const calls: [string, string, unknown?][] = [
    ["GET", "/v1/notifications/unread-count"],
    ["GET", "/v1/notifications?limit=30"],
    ["POST", "/v1/notifications/1/read"],
    ["POST", "/v1/notifications/read-all"],
    ["POST", "/v1/notifications/delete", { ids: [1] }],
    ["POST", "/v1/devices/register", { installation_id: "x", platform: "linux", name: "n" }],
  ];
  const tokens: [string, (token: string) => string | undefined, string][] = [
    ["no header", () => "", "UNAUTHORIZED"],
    ["an unknown token", () => "Bearer bm90LWEtdG9rZW4", "UNAUTHORIZED"],
    ["another scheme", (t) => `Basic ${t}`, "UNAUTHORIZED"],
    ["the token without its scheme", (t) => t, "UNAUTHORIZED"],
  ];
  for (const [name, header, code] of tokens) {
    it(`${name} → 401 on every call, and nothing changes`, async () => {
      const { token, notify } = await notifySession(server.origin);
      const unread = await notify.unread();
      for (const [method, path, body] of calls) {
        const res = await notify.request(method, path, body, header(token.accessToken));
        assert.deepEqual([res.status, res.body], [401, { error: code }], `${method} ${path}`);
      }
      assert.equal(await notify.unread(), unread);
    });
  }

  it("an expired token → 401 TOKEN_EXPIRED; a new token works", async () => {
    const { app, notify } = await notifySession(server.origin);
    assert.deepEqual((await admin("expire-tokens", { address: IHSAN.address })).body, { expired: 1, closed: 0 });
    for (const [method, path, body] of calls) {
      const res = await notify.request(method, path, body);
      assert.deepEqual([res.status, res.body], [401, { error: "TOKEN_EXPIRED" }], `${method} ${path}`);
    }
    notify.token = (await notifyToken(app)).accessToken;
    assert.equal(typeof (await notify.unread()), "number");
  });

  it("a token reaches only its own account's notifications", async () => {
    const ihsan = (await notifySession(server.origin)).notify;
    const zeynepItem = (await admin("push", { address: ZEYNEP.address })).body as { notification: Item };
    const id = zeynepItem.notification.id;
    for (const action of ["read", "open", "archive"]) {
      assert.equal((await ihsan.request("POST", `/v1/notifications/${id}/${action}`)).status, 404, action);
    }
    await ihsan.ok("POST", "/v1/notifications/delete", { ids: [id] });
    assert.ok(!(await ihsan.all()).some((n) => n.id === id));
    const zeynep = new NotifyClient(server.origin, (await notifyToken(await signInZeynep(server.origin))).accessToken);
    const still = (await zeynep.all()).find((n) => n.id === id);
    assert.equal(still?.read_at, null, "Zeynep's notification is untouched");
  });
});

describe("notification list", () => {
  it("pages 30 at a time, newest first, the cursor leading on without gaps or repeats", async () => {
    const { notify } = await notifySession(server.origin);
    const first = await notify.ok<Page>("GET", "/v1/notifications?limit=30");
    assert.equal(first.notifications.length, 30);
    assert.equal(first.next_cursor, String(first.notifications[29].id));

    // A notification arriving between pages does not shift the next page.
    await admin("push", { address: IHSAN.address });
    const second = await notify.ok<Page>(
      "GET",
      `/v1/notifications?limit=30&cursor=${encodeURIComponent(first.next_cursor!)}`,
    );
    const ids = [...first.notifications, ...second.notifications].map((n) => n.id);
    assert.deepEqual(
      ids,
      [...ids].sort((a, b) => b - a),
      "strictly newest first",
    );
    assert.equal(new Set(ids).size, ids.length);
    assert.equal(ids.length, server.store.notify.page(IHSAN.address, 1000, null).items.length - 1);
    assert.equal(second.next_cursor, null, "the last page has no cursor");
  });

  it("a new notification gets a greater id than every earlier one, and lists first", async () => {
    const { notify } = await notifySession(server.origin);
    const before = Math.max(...(await notify.all()).map((n) => n.id));
    const pushed: number[] = [];
    for (const address of [IHSAN.address, ZEYNEP.address, IHSAN.address]) {
      pushed.push(((await admin("push", { address })).body as { notification: Item }).notification.id);
    }
    assert.ok(pushed[0] > before && pushed[1] > pushed[0] && pushed[2] > pushed[1]);
    const page = await notify.ok<Page>("GET", "/v1/notifications?limit=2");
    assert.deepEqual(
      page.notifications.map((n) => n.id),
      [pushed[2], pushed[0]],
    );
  });

  it("leaves archived notifications out and answers bad paging with 400", async () => {
    const { notify } = await notifySession(server.origin);
    const [newest] = (await notify.ok<Page>("GET", "/v1/notifications?limit=1")).notifications;
    await notify.ok("POST", `/v1/notifications/${newest.id}/archive`);
    assert.ok(!(await notify.all()).some((n) => n.id === newest.id));
    for (const query of ["limit=0", "limit=abc", "limit=30&cursor=..", "limit=30&cursor=-5"]) {
      assert.equal((await notify.request("GET", `/v1/notifications?${query}`)).status, 400, query);
    }
  });
});

describe("notification actions", () => {
  it("read, open, archive and read-all change the item and the unread count; unknown ids are 404", async () => {
    const { notify } = await notifySession(server.origin);
    const items = await notify.all();
    const unreadIds = items.filter((n) => n.read_at === null).map((n) => n.id);
    assert.ok(unreadIds.length >= 4, "the demo data has unread notifications");
    const start = await notify.unread();
    assert.equal(start, unreadIds.length);

    const steps: [string, number, (n: Item | undefined) => boolean, number][] = [
      ["read", unreadIds[0], (n) => n?.read_at !== null, start - 1],
      ["read", unreadIds[0], (n) => n?.read_at !== null, start - 1], // again: no change
      ["open", unreadIds[1], (n) => n?.read_at !== null, start - 2],
      ["archive", unreadIds[2], (n) => n === undefined, start - 3],
    ];
    for (const [action, id, check, unread] of steps) {
      assert.equal((await notify.request("POST", `/v1/notifications/${id}/${action}`)).status, 204, action);
      assert.ok(check((await notify.all()).find((n) => n.id === id)), `${action} ${id}`);
      assert.equal(await notify.unread(), unread, `${action} ${id}`);
    }
    assert.equal((await notify.request("POST", "/v1/notifications/read-all")).status, 204);
    assert.equal(await notify.unread(), 0);
    assert.ok((await notify.all()).every((n) => n.read_at !== null));

    for (const id of ["999999", "0", "abc"]) {
      const res = await notify.request("POST", `/v1/notifications/${id}/read`);
      assert.deepEqual([res.status, res.body], [404, { error: "NOTIFICATION_NOT_FOUND" }], id);
    }
  });

  it("deletes up to 100 ids at once, skips unknown ones and answers the unread count", async () => {
    const { notify } = await notifySession(server.origin);
    for (let i = 0; i < 80; i++) await admin("push", { address: IHSAN.address });
    const ids = (await notify.all()).map((n) => n.id);
    assert.ok(ids.length > 101);

    const tooMany = await notify.request("POST", "/v1/notifications/delete", { ids: ids.slice(0, 101) });
    assert.equal(tooMany.status, 400);
    assert.equal((tooMany.body as { error: string }).error, "TOO_MANY_IDS");
    assert.equal((await notify.all()).length, ids.length, "nothing deleted");

    const reply = await notify.ok<{ unread_count: number }>("POST", "/v1/notifications/delete", {
      ids: [...ids.slice(0, 99), 999999],
    });
    assert.deepEqual(reply, { unread_count: await notify.unread() });
    assert.deepEqual(
      (await notify.all()).map((n) => n.id),
      ids.slice(99),
    );

    for (const body of [[1, 2], { ids: "1" }, { ids: [1, "x"] }, { ids: [1.5] }, null]) {
      assert.equal(
        (await notify.request("POST", "/v1/notifications/delete", body ?? undefined)).status,
        400,
        JSON.stringify(body),
      );
    }
  });

  it("registers an installation once; registering again keeps its id", async () => {
    const app = await signIn(server.origin);
    const token = await notifyToken(app);
    const notify = new NotifyClient(server.origin, token.accessToken);
    const body = { installation_id: token.device.installationId, platform: "linux", name: "Velto Panel" };
    const first = await notify.ok<{ id: number }>("POST", "/v1/devices/register", body);
    assert.deepEqual(first, {
      id: first.id,
      installation_id: body.installation_id,
      platform: "linux",
      name: "Velto Panel",
    });
    const again = await notify.ok<{ id: number }>("POST", "/v1/devices/register", { ...body, name: "Yeni ad" });
    assert.equal(again.id, first.id);
    for (const bad of [{ platform: "linux" }, { installation_id: "x" }, { installation_id: 5, platform: "linux" }]) {
      assert.equal((await notify.request("POST", "/v1/devices/register", bad)).status, 400, JSON.stringify(bad));
    }
  });
});

describe("demo notifications", () => {
  it("each demo account has a few dozen, of every kind the panel routes on, newest few unread", () => {
    const expected: [string, (n: Item) => boolean][] = [
      [
        "mail",
        (n) => n.application_id === "velto_mail" && n.resource_type === "message" && /^\d+$/.test(n.resource_id ?? ""),
      ],
      ["security", (n) => n.category === "security" && n.resource_type === "device"],
      ["crash report", (n) => n.event_type === "velto_id.os.crash_reported"],
    ];
    const perAccount: Record<string, [string, (n: Item) => boolean][]> = {
      [IHSAN.address]: [...expected, ["password reset", (n) => n.resource_type === "password_reset"]],
      [ZEYNEP.address]: [
        ...expected,
        ["sign-in approval", (n) => n.resource_type === "login_approval" && n.category === "security"],
        ["education board", (n) => n.event_type === "velto_id.education.password"],
      ],
    };
    for (const [address, kinds] of Object.entries(perAccount)) {
      const items = server.store.notify.page(address, 1000, null).items;
      assert.ok(items.length >= 30 && items.length <= 60, `${address}: ${items.length}`);
      for (const [kind, test] of kinds) assert.ok(items.map(notificationView).some(test), `${address} has ${kind}`);
      assert.ok(
        items.slice(0, 3).every((n) => n.readAt === null),
        `${address}: newest unread`,
      );
      const times = items.map((n) => Date.parse(n.createdAt));
      assert.deepEqual(
        times,
        [...times].sort((a, b) => b - a),
        `${address}: ids follow creation time`,
      );
    }
  });
});
