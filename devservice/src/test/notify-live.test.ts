import assert from "node:assert/strict";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import WebSocket from "ws";
import { startNotificationFeed } from "../demo/notification-feed.js";
import { LiveConnections } from "../routes/notify-live.js";
import type { RunningServer } from "../server.js";
import { Store } from "../store/store.js";
import { AppClient, IHSAN, withServer, ZEYNEP } from "../test-support/client.js";
import {
  LiveClient,
  notifySession,
  notifyToken,
  signInZeynep,
  type Item,
  type TokenReply,
} from "../test-support/notify.js";
import { until } from "../test-support/wait.js";

let server: RunningServer;
const opened: LiveClient[] = [];
before(async () => {
  server = await withServer();
});
after(() => server.close());
beforeEach(() => server.store.reset());
afterEach(async () => {
  for (const client of opened.splice(0)) if (client.socket.readyState !== client.socket.CLOSED) await client.close();
});

const admin = async (path: string, body?: unknown) => {
  const res = await new AppClient(server.origin).request(
    body === undefined ? "GET" : "POST",
    `/__test/notify/${path}`,
    body,
  );
  assert.equal(res.status, 200, `${path}: ${JSON.stringify(res.body)}`);
  return res.body as Record<string, unknown>;
};

async function open(url: string): Promise<LiveClient> {
  const client = await LiveClient.open(url);
  opened.push(client);
  return client;
}

async function live(token: TokenReply, deviceId: number, lastId: number | null = null) {
  const session = await LiveClient.live(token, deviceId, lastId);
  opened.push(session.client);
  return session;
}

describe("live connection handshake", () => {
  it("auth → auth_ok, then sync of what came after last_notification_id, oldest first, then sync_complete", async () => {
    const { token, deviceId, notify } = await notifySession(server.origin);
    const all = (await notify.all()).reverse();
    const unread = await notify.unread();
    const cases: [string, number | null, Item[]][] = [
      ["no last id: everything", null, all],
      ["the first page's newest", all[all.length - 1].id, []],
      ["an older id", all[all.length - 5].id, all.slice(-4)],
    ];
    for (const [name, lastId, expected] of cases) {
      const session = await live(token, deviceId, lastId);
      assert.deepEqual(session.sync, expected, name);
      assert.equal(session.unread, unread, name);
      await session.client.close();
    }
  });

  it("ignores frames that are not JSON objects, other message types and messages before auth", async () => {
    const { token, deviceId } = await notifySession(server.origin);
    const client = await open(token.wsUrl);
    for (const frame of ["not json", "[1,2]", "null", '{"type":"bogus"}', '{"type":"ack","notification_id":1}'])
      client.send(frame);
    client.socket.send(Buffer.from([1, 2, 3]), { binary: true });
    await admin("push", { address: IHSAN.address });
    await client.silent();
    client.send({ type: "auth", access_token: token.accessToken, device_id: deviceId, last_notification_id: null });
    assert.equal((await client.next()).type, "auth_ok");
  });

  it("closes with 4001, 4002 or 4003 when the auth is refused", async () => {
    const ihsan = await notifySession(server.origin);
    // Zeynep's registration exists, but it is not İhsan's installation.
    const zeynepDevice = (await notifySession(server.origin, await signInZeynep(server.origin))).deviceId;
    const expiredToken = await notifyToken(ihsan.app);

    const cases: [string, Record<string, unknown>, number, (() => Promise<unknown>)?][] = [
      ["unknown token", { access_token: "bm90LWEtdG9rZW4", device_id: ihsan.deviceId }, 4001],
      ["no token", { device_id: ihsan.deviceId }, 4001],
      ["token as a number", { access_token: 12, device_id: ihsan.deviceId }, 4001],
      [
        "expired token",
        { access_token: expiredToken.accessToken, device_id: ihsan.deviceId },
        4002,
        () => admin("expire-tokens", { address: IHSAN.address }),
      ],
      ["unknown device", { access_token: "", device_id: 999 }, 4003],
      ["no device", { access_token: "", device_id: null }, 4003],
      ["another account's device", { access_token: "", device_id: zeynepDevice }, 4003],
    ];
    for (const [name, fields, code, setup] of cases) {
      await setup?.();
      // An empty access_token stands for a fresh valid one.
      const accessToken = fields.access_token === "" ? (await notifyToken(ihsan.app)).accessToken : fields.access_token;
      const client = await open(ihsan.token.wsUrl);
      client.send({ type: "auth", ...fields, access_token: accessToken, last_notification_id: null });
      assert.equal(await client.closeCode(), code, name);
    }
  });
});

describe("handshakes held by the test control", () => {
  it("leaves auth unanswered while held, for good on the sockets it caught; a new socket is answered once lifted", async () => {
    const { token, deviceId } = await notifySession(server.origin);
    const auth = { type: "auth", access_token: token.accessToken, device_id: deviceId, last_notification_id: null };
    assert.deepEqual(await admin("hold", { handshake: "auth" }), { handshake: "auth" });
    const caught = await open(token.wsUrl);
    caught.send(auth);
    await caught.silent(300);
    assert.deepEqual(await admin("hold", { handshake: "none" }), { handshake: "none" });
    await caught.silent(300);
    assert.equal(caught.socket.readyState, caught.socket.OPEN);
    await live(token, deviceId);
  });

  it("leaves the upgrade unanswered while held; a reset lifts the hold", async () => {
    const { token } = await notifySession(server.origin);
    await admin("hold", { handshake: "upgrade" });
    const stuck = new WebSocket(token.wsUrl);
    let opened = false;
    stuck.on("open", () => (opened = true));
    stuck.on("error", () => {});
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(opened, false);
    assert.equal(stuck.readyState, stuck.CONNECTING);
    await server.store.reset();
    // The reset forgot the session and its token: a fresh one is answered.
    const fresh = await notifySession(server.origin);
    await live(fresh.token, fresh.deviceId);
    assert.equal(stuck.readyState, stuck.CONNECTING);
    stuck.terminate();
  });

  it("refuses a hold it does not know", async () => {
    const res = await new AppClient(server.origin).request("POST", "/__test/notify/hold", { handshake: "forever" });
    assert.equal(res.status, 400);
  });
});

describe("live connection after auth", () => {
  it("pushes a notification to the account's sockets only; the ack clears it from the unacknowledged ones", async () => {
    const ihsan = await notifySession(server.origin);
    const unauthenticated = await open(ihsan.token.wsUrl);
    const { client } = await live(ihsan.token, ihsan.deviceId);

    const pushed = await admin("push", { address: IHSAN.address, title: "Deneme", body: "Merhaba" });
    assert.equal(pushed.sockets, 1);
    const message = await client.next();
    assert.deepEqual(message, { type: "notification", notification: pushed.notification });
    const id = (pushed.notification as Item).id;
    assert.deepEqual(
      ((await admin("live")) as unknown as { unacked: number[] }[])[0].unacked,
      [id],
      "waiting for the ack",
    );

    client.send({ type: "ack", notification_id: id });
    const connections = async () => (await admin("live")) as unknown as { unacked: number[] }[];
    await until(async () => (await connections())[0]?.unacked.length === 0, "the ack is taken");
    const [connection] = (await admin("live")) as unknown as { address: string; deviceId: number; unacked: number[] }[];
    assert.deepEqual(
      [connection.address, connection.deviceId, connection.unacked],
      [IHSAN.address, ihsan.deviceId, []],
    );
    assert.equal((await admin("push", { address: ZEYNEP.address })).sockets, 0);
    await client.silent();
    await unauthenticated.silent();
  });

  it("tells every socket of the account about reads, archives and deletes by any client", async () => {
    const first = await notifySession(server.origin);
    const second = await notifySession(server.origin);
    const { client } = await live(first.token, first.deviceId);
    const [a, b, c] = (await second.notify.all()).filter((n) => n.read_at === null).map((n) => n.id);
    const unread = await second.notify.unread();

    const steps: [string, () => Promise<unknown>, Record<string, unknown>][] = [
      [
        "read",
        () => second.notify.ok("POST", `/v1/notifications/${a}/read`),
        { read_ids: [a], unread_count: unread - 1 },
      ],
      [
        "archive",
        () => second.notify.ok("POST", `/v1/notifications/${b}/archive`),
        { archived_ids: [b], unread_count: unread - 2 },
      ],
      [
        "delete",
        () => second.notify.ok("POST", "/v1/notifications/delete", { ids: [c] }),
        { archived_ids: [c], unread_count: unread - 3 },
      ],
      ["read-all", () => second.notify.ok("POST", "/v1/notifications/read-all"), { read_all: true, unread_count: 0 }],
      [
        "test control",
        () => admin("state", { address: IHSAN.address, archived_ids: [a] }),
        { archived_ids: [a], unread_count: 0 },
      ],
    ];
    for (const [name, act, expected] of steps) {
      await act();
      assert.deepEqual(await client.next(), { type: "state", ...expected }, name);
    }
    // Reading what is already read changes nothing and tells nobody.
    await second.notify.ok("POST", `/v1/notifications/${a}/read`);
    await client.silent();
  });

  it("relays signals from the test control", async () => {
    const { token, deviceId } = await notifySession(server.origin);
    const { client } = await live(token, deviceId);
    assert.deepEqual(await admin("signal", { address: IHSAN.address, topic: "velto_mail.mailbox" }), { sockets: 1 });
    assert.deepEqual(await client.next(), { type: "signal", topic: "velto_mail.mailbox" });
  });

  it("sends raw frames exactly as given, JSON or not, to the account's sockets", async () => {
    const { token, deviceId } = await notifySession(server.origin);
    const { client } = await live(token, deviceId);
    const frames = ["not json", "[1,2]", '{"type":"notification","notification":"x"}', ""];
    for (const frame of frames) assert.deepEqual(await admin("raw", { address: IHSAN.address, frame }), { sockets: 1 });
    const received = [];
    for (const _ of frames) received.push(await client.next());
    assert.deepEqual(received, [
      { type: "", text: "not json" },
      [1, 2],
      { type: "notification", notification: "x" },
      { type: "", text: "" },
    ]);
    assert.equal((await admin("raw", { address: ZEYNEP.address, frame: "x" })).sockets, 0);
  });

  it("adds notifications without pushing them; the next connection's sync carries them", async () => {
    const { token, deviceId, notify } = await notifySession(server.origin);
    const { client, sync } = await live(token, deviceId);
    const lastSeen = sync[sync.length - 1].id;
    const unread = await notify.unread();
    const added = await admin("add", { address: IHSAN.address, count: 250, title: "Toplu" });
    assert.equal(added.unread_count, unread + 250);
    assert.equal((added.last_id as number) - (added.first_id as number), 249);
    assert.ok((added.first_id as number) > lastSeen);
    await client.silent();
    await client.close();

    const next = await live(token, deviceId, lastSeen);
    assert.deepEqual(
      next.sync.map((n) => [n.id, n.read_at]),
      Array.from({ length: 250 }, (_, i) => [(added.first_id as number) + i, null]),
    );
    assert.deepEqual(next.sync.map((n) => n.title).slice(0, 2), ["Toplu 1", "Toplu 2"]);
    assert.ok(
      next.sync.every((n) => n.body !== ""),
      "demo texts",
    );
    assert.equal(next.unread, unread + 250);
  });

  it("closes live sockets with the code asked for, with 4002 when their token expires, and with 4002 on a reset", async () => {
    const cases: [string, () => Promise<unknown>, number][] = [
      ["close 4003", () => admin("close", { address: IHSAN.address, code: 4003 }), 4003],
      ["close 1000", () => admin("close", { address: IHSAN.address, code: 1000, reason: "bitti" }), 1000],
      ["expire tokens", () => admin("expire-tokens", { address: IHSAN.address }), 4002],
      ["reset", () => server.store.reset(), 4002],
    ];
    for (const [name, act, code] of cases) {
      const { token, deviceId } = await notifySession(server.origin);
      const { client } = await live(token, deviceId);
      await act();
      assert.equal(await client.closeCode(), code, name);
      assert.deepEqual(await admin("live"), [], name);
    }
  });

  it("closes with 4002 by itself when the token runs out", async () => {
    const { app, deviceId } = await notifySession(server.origin);
    // The token must still be good when the auth is taken and run out after it. A busy machine can take longer than
    // that to get the auth through; the token is then refused the same way, and the next try allows twice as long.
    for (let allowance = 300; ; allowance *= 2) {
      const token = await notifyToken(app);
      const check = server.store.notify.checkToken(token.accessToken);
      assert.equal(check.kind, "valid");
      if (check.kind === "valid") check.token.expiresAtMs = Date.now() + allowance;
      const client = await open(token.wsUrl);
      client.send({ type: "auth", access_token: token.accessToken, device_id: deviceId, last_notification_id: null });
      const first = await Promise.race([client.next().then((m) => m.type), client.closed.then(({ code }) => code)]);
      if (first === "auth_ok") {
        assert.deepEqual([(await client.next()).type, (await client.next()).type], ["sync", "sync_complete"]);
        assert.equal(await client.closeCode(), 4002);
        return;
      }
      assert.equal(first, 4002, "a token that ran out before the auth");
      assert.ok(allowance < 60_000, "the auth never got through within the allowance");
    }
  });

  it("refuses test-control requests it cannot carry out", async () => {
    const cases: [string, unknown, number][] = [
      ["close", { address: IHSAN.address, code: 2000 }, 400],
      ["close", { address: IHSAN.address }, 400],
      ["push", { address: "yok@velto.example" }, 404],
      ["push", { address: IHSAN.address, title: 5 }, 400],
      ["state", { address: IHSAN.address, read_ids: "1" }, 400],
      ["enabled", { enabled: "no" }, 400],
      ["add", { address: IHSAN.address }, 400],
      ["add", { address: IHSAN.address, count: 0 }, 400],
      ["add", { address: IHSAN.address, count: 10001 }, 400],
      ["add", { address: IHSAN.address, count: 1, title: 7 }, 400],
      ["raw", { address: IHSAN.address, frame: { type: "auth_ok" } }, 400],
      ["raw", { address: "yok@velto.example", frame: "x" }, 404],
    ];
    for (const [path, body, status] of cases) {
      const res = await new AppClient(server.origin).post(`/__test/notify/${path}`, body);
      assert.equal(res.status, status, `${path} ${JSON.stringify(body)}`);
    }
  });
});

describe("demo feed", () => {
  it("adds each demo account's next notification at every tick and pushes it", async () => {
    const store = await Store.create();
    const live = new LiveConnections(store);
    const counts = () => [IHSAN.address, ZEYNEP.address].map((a) => store.notify.page(a, 1000, null).items.length);
    const start = counts();
    const stop = startNotificationFeed(store, live, 20);
    await until(() => counts()[0] > start[0], "a tick");
    stop();
    const after = counts();
    assert.ok(after[0] > start[0] && after[0] - start[0] === after[1] - start[1], `${start} → ${after}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
    assert.deepEqual(counts(), after, "stopped");
  });
});
