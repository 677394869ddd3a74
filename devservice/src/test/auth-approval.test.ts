import assert from "node:assert/strict";
import type * as wire from "@velto/wire";
import { after, before, beforeEach, describe, it } from "node:test";
import type { Service } from "../server.js";
import { APPROVAL_RETENTION_MS, APPROVAL_TTL_MS, AuthState } from "../store/auth-state.js";
import { AppClient, IHSAN, loginBody, newDeviceBody, withService, ZEYNEP } from "../test-support/client.js";

let server: Service;
before(async () => {
  server = await withService();
});
after(() => server.close());
beforeEach(() => server.store.reset());

/** Runs the app's sign-in up to the approval view: login → UNKNOWN_DEVICE → new-device. */
async function requestApproval(app: AppClient, identifier = ZEYNEP.address): Promise<wire.PendingApproval> {
  const login = await app.post("/api/auth/login", loginBody(identifier, ZEYNEP.password));
  assert.deepEqual([login.status, login.body], [403, { error: "UNKNOWN_DEVICE" }]);
  const res = await app.post("/api/auth/login/new-device", newDeviceBody(identifier, ZEYNEP.password));
  assert.equal(res.status, 200);
  assert.equal(res.setCookies.length, 0, "no cookies before the approval");
  return res.body as wire.PendingApproval;
}

const admin = (id: string, action: string) => new AppClient(server.app).post(`/__test/approvals/${id}/${action}`);

describe("new-device approval", () => {
  it("answers PENDING_APPROVAL with id, six-digit fallback code and expiry, listed for the test control", async () => {
    const started = Date.now();
    const pending = await requestApproval(new AppClient(server.app), ZEYNEP.username);
    assert.equal(pending.status, "PENDING_APPROVAL");
    assert.match(pending.approvalId, /^[0-9a-f]{32}$/);
    assert.match(pending.fallbackCode, /^\d{6}$/);
    const expires = Date.parse(pending.expiresAt);
    assert.ok(expires >= started + APPROVAL_TTL_MS - 1000 && expires <= Date.now() + APPROVAL_TTL_MS);

    const list = await new AppClient(server.app).get("/__test/approvals");
    assert.deepEqual(
      (list.body as { id: string; fallbackCode: string; eveltoAddress: string; status: string }[]).map((a) => [
        a.id,
        a.fallbackCode,
        a.eveltoAddress,
        a.status,
      ]),
      [[pending.approvalId, pending.fallbackCode, ZEYNEP.address, "PENDING"]],
    );
  });

  it("approve: the poll goes PENDING → APPROVED with both cookies; late polls give the same sign-in", async () => {
    const app = new AppClient(server.app);
    const { approvalId } = await requestApproval(app);
    const poll = () => app.get(`/api/auth/login/approval/${approvalId}`);

    const waiting = await poll();
    assert.equal(waiting.status, 200);
    assert.equal((waiting.body as { status: string }).status, "PENDING");
    assert.equal(waiting.setCookies.length, 0);

    assert.equal((await admin(approvalId, "approve")).status, 200);
    const approved = await poll();
    assert.deepEqual([approved.status, approved.body], [200, { status: "APPROVED" }]);
    assert.deepEqual(
      approved.setCookies.map((c) => c.split("=")[0]),
      ["velto_device", "velto_session"],
    );
    const session = app.cookies.get("velto_session");
    const device = app.cookies.get("velto_device");

    const me = await app.get("/api/auth/me");
    assert.equal(me.status, 200);
    const body = me.body as {
      current: { eveltoAddress: string; accountType: string };
      device: unknown;
      studentProfile: unknown;
    };
    assert.equal(body.current.eveltoAddress, ZEYNEP.address);
    assert.equal(body.current.accountType, "OGRENCI");
    assert.deepEqual(body.device, { deviceName: "Velto Panel", isApprovalDevice: false });
    assert.deepEqual(body.studentProfile, { schoolName: "Kadıköy Anadolu Lisesi", gradeLevel: "11. Sınıf" });

    // Polls overlap in the app; one that arrives after the first APPROVED must not change the sign-in.
    const late = await poll();
    assert.deepEqual(late.body, { status: "APPROVED" });
    assert.equal(app.cookies.get("velto_session"), session);
    assert.equal(app.cookies.get("velto_device"), device);
    assert.equal(server.store.auth.devicesOf(ZEYNEP.address).length, 2, "the new device was registered once");

    // The approved device is now known: after sign-out it signs in directly.
    await app.post("/api/auth/logout");
    const again = await app.post("/api/auth/login", loginBody(ZEYNEP.address, ZEYNEP.password));
    assert.equal(again.status, 200);
    assert.equal(app.cookies.get("velto_device"), device);
  });

  for (const [action, status] of [
    ["deny", "DENIED"],
    ["expire", "EXPIRED"],
  ] as const) {
    it(`${action}: the poll answers ${status}, sets no cookie, and the request cannot be decided again`, async () => {
      const app = new AppClient(server.app);
      const { approvalId } = await requestApproval(app);
      assert.equal((await admin(approvalId, action)).status, 200);
      const res = await app.get(`/api/auth/login/approval/${approvalId}`);
      assert.deepEqual([res.status, res.body], [200, { status }]);
      assert.equal(res.setCookies.length, 0);
      assert.equal(app.cookies.size, 0);
      assert.equal((await app.get("/api/auth/me")).status, 401);

      const twice = await admin(approvalId, "approve");
      assert.equal(twice.status, 409);
      assert.equal((twice.body as { error: string }).error, "APPROVAL_NOT_PENDING");
      assert.deepEqual((await new AppClient(server.app).get("/__test/approvals")).body, []);
    });
  }

  it("an unknown approval id answers 404, for the poll and for the test control", async () => {
    const app = new AppClient(server.app);
    const res = await app.get("/api/auth/login/approval/0123456789abcdef0123456789abcdef");
    assert.deepEqual([res.status, res.body], [404, { error: "APPROVAL_NOT_FOUND" }]);
    assert.equal((await admin("nope", "approve")).status, 404);
    const { approvalId } = await requestApproval(new AppClient(server.app));
    assert.equal((await admin(approvalId, "bless")).status, 404);
  });

  it("a reset forgets pending requests (the poll then answers 404)", async () => {
    const app = new AppClient(server.app);
    const { approvalId } = await requestApproval(app);
    await server.store.reset();
    assert.equal((await app.get(`/api/auth/login/approval/${approvalId}`)).status, 404);
  });

  it("new-device for an account without an approval device signs in at once", async () => {
    const app = new AppClient(server.app);
    const res = await app.post("/api/auth/login/new-device", newDeviceBody(IHSAN.username, IHSAN.password));
    assert.deepEqual([res.status, res.body], [200, { status: "APPROVED" }]);
    assert.equal((await app.get("/api/auth/me")).status, 200);
  });

  it("new-device with a wrong password is INVALID_CREDENTIALS and creates no request", async () => {
    const res = await new AppClient(server.app).post(
      "/api/auth/login/new-device",
      newDeviceBody(ZEYNEP.address, "yanlis"),
    );
    assert.deepEqual([res.status, res.body], [401, { error: "INVALID_CREDENTIALS" }]);
    assert.deepEqual(server.store.auth.pendingApprovals(), []);
  });
});

describe("approval lifetime", () => {
  it("a pending request expires by itself after its lifetime and is forgotten after the retention", () => {
    let now = Date.parse("2025-01-10T10:00:00Z");
    const auth = new AuthState(() => now);
    const approval = auth.createApproval("zeynep@velto.example", "Velto Panel", "127.0.0.1");
    assert.equal(approval.expiresAtMs, now + APPROVAL_TTL_MS);

    now += APPROVAL_TTL_MS - 1;
    assert.equal(auth.approval(approval.id)?.status, "PENDING");
    now += 1;
    assert.equal(auth.approval(approval.id)?.status, "EXPIRED");
    assert.deepEqual(auth.pendingApprovals(), []);
    assert.equal(auth.decideApproval(approval.id, "APPROVED")?.status, "EXPIRED", "too late to approve");

    now += APPROVAL_RETENTION_MS;
    assert.equal(auth.approval(approval.id), undefined);
  });
});

describe("test control", () => {
  it("is not served unless the service was started with it", async () => {
    const plain = await withService({ testAdmin: false });
    try {
      const app = new AppClient(plain.app);
      for (const [method, path] of [
        ["GET", "/__test/approvals"],
        ["POST", "/__test/reset"],
        ["POST", "/__test/sessions/end"],
      ]) {
        assert.equal((await app.request(method, path)).status, 404, `${method} ${path}`);
      }
    } finally {
      await plain.close();
    }
  });
});
