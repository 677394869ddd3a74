import assert from "node:assert/strict";
import { describe, it } from "node:test";
import {
  HOSTILE_MARKER,
  hostileAnswer,
  JS_URL,
  LONG_TEXT,
  NESTED_DEPTH,
  PHANTOM_ITEMS,
  TOO_DEEP,
  TOO_DEEP_PATH,
} from "../routes/test-admin-hostile.js";
import { IHSAN, ZEYNEP, withServer } from "../test-support/client.js";
import { notifyToken, NotifyClient, signIn, signInZeynep } from "../test-support/notify.js";

const depthOf = (value: unknown): number =>
  value !== null && typeof value === "object" ? 1 + Math.max(0, ...Object.values(value).map(depthOf)) : 0;

const isHostileText = (value: unknown) =>
  typeof value === "string" && value.includes("<img src=x") && value.includes("\u202E");

describe("hostile answers", () => {
  it("keep the answer's shape and turn texts, ids and urls hostile, every other list item of the wrong type, and end lists of records in items without an id", () => {
    const list = hostileAnswer([
      { id: 1, title: "a", avatarUrl: "https://x", read: false, createdAt: "2025-01-01T00:00:00Z" },
      { id: "2", title: "b", avatarUrl: null, read: true, size: 10 },
      { id: 3, title: "c", tags: ["x", "y"] },
      { id: 4, title: "d" },
    ]) as Record<string, unknown>[];
    assert.equal(list.length, 4 + PHANTOM_ITEMS.length);
    assert.deepEqual(list.slice(4), [[], true, { id: null }, {}]);
    const [first, second, third, fourth] = list;
    assert.ok(isHostileText(first.title) && isHostileText(first.id) && isHostileText(first.createdAt));
    assert.equal(first.avatarUrl, JS_URL);
    assert.equal(first.read, false, "booleans stay");
    assert.ok((first.title as string).length < 1000);
    // The odd item: no text is left where one was; nulls and booleans stay.
    for (const key of ["id", "title", "size"]) assert.notEqual(typeof second[key], "string", key);
    assert.equal(second.avatarUrl, null);
    assert.equal(second.read, true);
    assert.equal((third.title as string).length, LONG_TEXT);
    assert.ok(isHostileText(third.title));
    assert.ok(
      (third.tags as unknown[]).some((t) => typeof t !== "string"),
      "nested lists alternate too",
    );
    assert.equal((third.tags as unknown[]).length, 2, "a list of texts gains nothing");
    assert.notEqual(typeof fourth.title, "string");
  });

  it("give an object answer a nested member the app still accepts", () => {
    const me = hostileAnswer({ current: { eveltoAddress: "a@b" }, count: 3 }) as Record<string, unknown>;
    assert.ok(isHostileText((me.current as Record<string, unknown>).eveltoAddress));
    assert.equal(me.count, 3, "numbers that are not ids stay");
    assert.equal(depthOf(me.nested), NESTED_DEPTH);
    assert.ok(depthOf(me) <= 128);
    assert.ok(JSON.stringify(me).includes(`window.${HOSTILE_MARKER}`));
  });

  it("apply to the hostile account's GET answers only, by session and by notification token, until ended", async () => {
    const server = await withServer();
    try {
      const ihsan = await signIn(server.origin, IHSAN);
      const notify = new NotifyClient(server.origin, (await notifyToken(ihsan)).accessToken);
      const admin = (method: string, body: unknown) =>
        fetch(`${server.origin}/__test/hostile`, {
          method,
          headers: { "content-type": "application/json" },
          body: JSON.stringify(body),
        });

      assert.equal((await admin("POST", { address: "nobody@velto.example" })).status, 404);
      assert.equal((await admin("POST", {})).status, 400);
      // Another account's mode leaves this one alone.
      assert.equal((await admin("POST", { address: ZEYNEP.address })).status, 200);
      assert.ok(!isHostileText(((await ihsan.get("/api/devices")).body as Record<string, unknown>[])[0].deviceName));
      assert.equal((await admin("POST", { address: IHSAN.address })).status, 200);

      const devices = (await ihsan.get("/api/devices")).body as Record<string, unknown>[];
      assert.ok(isHostileText(devices[0].deviceName), JSON.stringify(devices[0]).slice(0, 200));
      const me = (await ihsan.get("/api/auth/me")).body as Record<string, unknown>;
      assert.ok(depthOf(me.nested) === NESTED_DEPTH);
      const page = await notify.ok<{ notifications: Record<string, unknown>[] }>("GET", "/v1/notifications?limit=5");
      assert.ok(isHostileText(page.notifications[0].title));
      const deep = await ihsan.fetch("GET", TOO_DEEP_PATH);
      assert.equal(await deep.text(), "[".repeat(TOO_DEEP) + "]".repeat(TOO_DEEP));
      // Errors and writes pass as they are.
      assert.deepEqual((await ihsan.get("/api/velto-os/crash-reports")).body, {
        error: "NOT_APPROVAL_DEVICE",
        message: "Bu işlem yalnızca hesabın onay cihazında yapılabilir.",
      });
      assert.ok(!isHostileText(((await notifyToken(ihsan)) as unknown as Record<string, unknown>).wsUrl));

      assert.equal((await admin("DELETE", { address: IHSAN.address })).status, 200);
      assert.ok(!isHostileText(((await ihsan.get("/api/devices")).body as Record<string, unknown>[])[0].deviceName));
      await admin("POST", { address: IHSAN.address });
      await fetch(`${server.origin}/__test/reset`, { method: "POST" });
      const again = await signIn(server.origin, IHSAN);
      assert.ok(
        !isHostileText(((await again.get("/api/devices")).body as Record<string, unknown>[])[0].deviceName),
        "a reset ends it",
      );
    } finally {
      await server.close();
    }
  });

  it("set single answers of one account outright, for any method, until the mode ends or a reset", async () => {
    const server = await withServer();
    try {
      const ihsan = await signIn(server.origin, IHSAN);
      const zeynep = await signInZeynep(server.origin);
      const osDeviceId = ((await ihsan.get("/api/velto-os/status")).body as { devices: { id: number }[] }).devices[0]
        .id;
      const answer = (body: unknown) =>
        fetch(`${server.origin}/__test/hostile/answer`, {
          method: "POST",
          headers: { "content-type": "application/json" },
          body: JSON.stringify(body),
        });
      const end = () =>
        fetch(`${server.origin}/__test/hostile`, {
          method: "DELETE",
          headers: { "content-type": "application/json" },
          body: JSON.stringify({ address: IHSAN.address }),
        });

      const incomplete = [
        { address: IHSAN.address, method: "GET", path: "/velto-os/status" },
        { address: IHSAN.address, method: "GET", path: "velto-os/status", answer: 1 },
        { address: IHSAN.address, path: "/velto-os/status", answer: 1 },
      ];
      for (const bad of incomplete) assert.equal((await answer(bad)).status, 400, JSON.stringify(bad));
      assert.equal(
        (await answer({ address: "nobody@velto.example", method: "GET", path: "/velto-os/status", answer: {} })).status,
        404,
      );

      assert.equal(
        (await answer({ address: IHSAN.address, method: "GET", path: "/velto-os/status", answer: {} })).status,
        200,
      );
      assert.equal(
        (await answer({ address: IHSAN.address, method: "post", path: "/velto-os/agent-token", answer: { token: {} } }))
          .status,
        200,
      );
      assert.deepEqual((await ihsan.get("/api/velto-os/status?x=1")).body, {});
      const devices = ((await zeynep.get("/api/velto-os/status")).body as { devices: unknown[] }).devices;
      assert.ok(Array.isArray(devices), "another account keeps its answers");
      const real = ((await ihsan.get("/api/store/apps")).body as unknown[]).length;
      assert.ok(real > 0, "other requests keep theirs");
      assert.deepEqual((await ihsan.post("/api/velto-os/agent-token", { deviceId: osDeviceId })).body, { token: {} });
      assert.equal(
        (await ihsan.post("/api/velto-os/agent-token", { deviceId: 999999 })).status,
        404,
        "a failure passes as it is",
      );

      assert.equal((await end()).status, 200);
      assert.ok(
        Array.isArray(((await ihsan.get("/api/velto-os/status")).body as { devices: unknown }).devices),
        "ending the mode ends them",
      );
      await answer({ address: IHSAN.address, method: "GET", path: "/store/apps", answer: "katalog" });
      assert.equal((await ihsan.get("/api/store/apps")).body, "katalog");
      await fetch(`${server.origin}/__test/reset`, { method: "POST" });
      const again = await signIn(server.origin, IHSAN);
      assert.ok(Array.isArray((await again.get("/api/store/apps")).body), "a reset ends them");
    } finally {
      await server.close();
    }
  });
});
