import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { RunningServer } from "../server.js";
import { AppClient, IHSAN, withServer, ZEYNEP } from "../test-support/client.js";
import { signIn } from "../test-support/notify.js";

let server: RunningServer;
before(async () => {
  server = await withServer();
});
after(() => server.close());
beforeEach(() => server.store.reset());

const control = () => new AppClient(server.origin);
const mailOf = async (address: string) => {
  const res = await control().get("/__test/mail");
  assert.equal(res.status, 200);
  return (res.body as { address: string; unreadCount: number; unreadCountRequests: number }[]).find((a) => a.address === address);
};

describe("inbox unread count", () => {
  it("answers a signed-in account its own count; new mail raises it; each request is counted", async () => {
    const ihsan = await signIn(server.origin);
    const zeynepBefore = await mailOf(ZEYNEP.address);
    assert.deepEqual((await ihsan.get("/api/mail/inbox/unread-count")).body, { count: 3 });
    assert.deepEqual((await control().post("/__test/mail/deliver", { address: IHSAN.address, count: 2 })).body, { unreadCount: 5 });
    assert.deepEqual((await control().post("/__test/mail/deliver", { address: IHSAN.address })).body, { unreadCount: 6 });
    assert.deepEqual((await ihsan.get("/api/mail/inbox/unread-count")).body, { count: 6 });
    assert.deepEqual(await mailOf(IHSAN.address), { address: IHSAN.address, unreadCount: 6, unreadCountRequests: 2 });
    assert.deepEqual(await mailOf(ZEYNEP.address), zeynepBefore, "another account is untouched");

    await server.store.reset();
    assert.deepEqual(await mailOf(IHSAN.address), { address: IHSAN.address, unreadCount: 3, unreadCountRequests: 0 });
  });

  it("needs a session", async () => {
    const res = await new AppClient(server.origin).get("/api/mail/inbox/unread-count");
    assert.deepEqual([res.status, res.body], [401, { error: "UNAUTHORIZED" }]);
    assert.equal((await mailOf(IHSAN.address))?.unreadCountRequests, 0);
  });

  it("refuses deliveries it cannot carry out and changes nothing", async () => {
    const cases: [unknown, number][] = [
      [{ count: 1 }, 400],
      [{ address: "yok@velto.example" }, 404],
      [{ address: IHSAN.address, count: 0 }, 400],
      [{ address: IHSAN.address, count: 1.5 }, 400],
      [{ address: IHSAN.address, count: "2" }, 400],
      [{ address: IHSAN.address, count: 1001 }, 400],
    ];
    for (const [body, status] of cases) {
      assert.equal((await control().post("/__test/mail/deliver", body)).status, status, JSON.stringify(body));
    }
    assert.equal((await mailOf(IHSAN.address))?.unreadCount, 3);
  });
});
