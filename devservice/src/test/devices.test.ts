import assert from "node:assert/strict";
import type * as wire from "@velto/wire";
import { describe, it } from "node:test";
import {
  approvalDeviceApp,
  currentDevice,
  devices,
  ok,
  untilSignal,
  waitingSignIn,
  liveServerSuite,
} from "../test-support/account.js";
import { AppClient, IHSAN, ZEYNEP } from "../test-support/client.js";
import { signIn, signInZeynep, type Item } from "../test-support/notify.js";

const suite = liveServerSuite();
const live = (app: AppClient) => suite.live(app);

type Pending = wire.PendingRequest;

describe("devices", () => {
  it("lists the account's devices with the current one marked, and nobody else's", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const list = await devices(app);
    assert.deepEqual(
      list.map((d) => [d.deviceName, d.isCurrentDevice, d.isApprovalDevice, d.lastSeenIp === null]),
      [
        ["İhsan'ın Telefonu", false, false, false],
        ["Ofis Masaüstü", false, false, true],
        ["Velto Panel", true, false, false],
      ],
    );
    assert.equal((await new AppClient(suite.server.origin).get("/api/devices")).status, 401);
  });

  it("renames with the name trimmed; refuses empty and overlong names; unknown and foreign ids are DEVICE_NOT_FOUND", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const { id } = await currentDevice(app);
    const renamed = ok<{ deviceName: string }>(
      await app.patch(`/api/devices/${id}`, { deviceName: "  Çalışma Odası  " }),
    );
    assert.equal(renamed.deviceName, "Çalışma Odası");
    assert.equal(
      ok<{ device: { deviceName: string } }>(await app.get("/api/auth/me")).device.deviceName,
      "Çalışma Odası",
    );

    for (const body of [{ deviceName: "   " }, { deviceName: 7 }, {}, { deviceName: "ş".repeat(81) }]) {
      const res = await app.patch(`/api/devices/${id}`, body);
      assert.equal(res.status, 400, JSON.stringify(body));
      assert.equal((res.body as { error: string }).error, "INVALID_REQUEST");
    }
    const zeynepPhone = suite.server.store.auth.devicesOf(ZEYNEP.address)[0].id;
    for (const path of ["999", "abc", "0", String(zeynepPhone)]) {
      const res = await app.patch(`/api/devices/${path}`, { deviceName: "x" });
      assert.deepEqual([res.status, res.body], [404, { error: "DEVICE_NOT_FOUND" }], path);
    }
    assert.equal(suite.server.store.auth.devicesOf(ZEYNEP.address)[0].deviceName, "Zeynep'in Telefonu");
  });

  it("keeps one approval device: making another one takes the role from the first; none lets new devices in directly", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const [phone, office, panel] = await devices(app);
    ok(await app.patch(`/api/devices/${phone.id}/approval-device`, { enabled: true }));
    ok(await app.patch(`/api/devices/${panel.id}/approval-device`, { enabled: true }));
    assert.deepEqual(
      (await devices(app)).map((d) => d.isApprovalDevice),
      [false, false, true],
    );
    assert.equal(
      ok<{ device: { isApprovalDevice: boolean } }>(await app.get("/api/auth/me")).device.isApprovalDevice,
      true,
    );
    assert.equal((await app.patch(`/api/devices/${office.id}/approval-device`, { enabled: "yes" })).status, 400);

    // With an approval device, a new device must wait…
    assert.equal(
      (
        await new AppClient(suite.server.origin).post("/api/auth/login", {
          eveltoAddress: IHSAN.address,
          password: IHSAN.password,
        })
      ).status,
      403,
    );
    // …and without one it signs in at once.
    ok(await app.patch(`/api/devices/${panel.id}/approval-device`, { enabled: false }));
    assert.equal(
      (
        await new AppClient(suite.server.origin).post("/api/auth/login", {
          eveltoAddress: IHSAN.address,
          password: IHSAN.password,
        })
      ).status,
      200,
    );
  });

  it("removal ends that device's session only; the device signs in again as a new one", async () => {
    const first = await signIn(suite.server.origin, IHSAN);
    const second = await signIn(suite.server.origin, IHSAN);
    const secondId = (await currentDevice(second)).id;
    ok(await first.delete(`/api/devices/${secondId}`), 204);
    assert.equal((await second.get("/api/auth/me")).status, 401);
    assert.equal((await first.get("/api/auth/me")).status, 200);
    assert.ok(!(await devices(first)).some((d) => d.id === secondId));
    assert.equal((await first.delete(`/api/devices/${secondId}`)).status, 404);

    // Removing itself signs the device out as well.
    const firstId = (await currentDevice(first)).id;
    ok(await first.delete(`/api/devices/${firstId}`), 204);
    assert.equal((await first.get("/api/auth/me")).status, 401);
  });

  it("tells the account's live sockets: rename → devices signal; role and removal also notify", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const other = await signIn(suite.server.origin, IHSAN);
    const client = await live(other);
    const [phone] = await devices(app);

    ok(await app.patch(`/api/devices/${phone.id}`, { deviceName: "Eski Telefon" }));
    assert.deepEqual(await untilSignal(client), { pushed: [], topic: "velto_id.devices" });
    // An unchanged name is no change.
    ok(await app.patch(`/api/devices/${phone.id}`, { deviceName: "Eski Telefon" }));
    await client.silent();

    ok(await app.patch(`/api/devices/${phone.id}/approval-device`, { enabled: true }));
    let { pushed, topic } = await untilSignal(client);
    assert.equal(topic, "velto_id.devices");
    assert.deepEqual(
      pushed.map((m) => [
        (m.notification as Item).title,
        (m.notification as Item).body,
        (m.notification as Item).category,
      ]),
      [["Onay cihazı değişti", "Eski Telefon artık hesabınızın onay cihazı.", "security"]],
    );

    ok(await app.delete(`/api/devices/${phone.id}`), 204);
    ({ pushed, topic } = await untilSignal(client));
    assert.equal(topic, "velto_id.devices");
    assert.equal((pushed[0].notification as Item).title, "Cihaz kaldırıldı");
    assert.equal((pushed[0].notification as Item).event_type, "velto_id.security.device_removed");
  });
});

describe("pending approvals on the approval device", () => {
  it("two panels: the approval device lists the waiting sign-in, approves it, and the waiting one gets its session", async () => {
    const approver = await approvalDeviceApp(suite.server.origin);
    const client = await live(approver);
    const waiting = await waitingSignIn(suite.server.origin);

    // The request arrives live: a notification the approvals card reloads on, then the signal.
    const { pushed, topic } = await untilSignal(client);
    assert.equal(topic, "velto_id.approvals");
    const note = pushed[0].notification as Item;
    assert.deepEqual(
      [note.title, note.body, note.resource_type, note.resource_id, note.category],
      [
        "Yeni cihazdan giriş isteği",
        "İkinci Panel bu hesaba giriş yapmak istiyor.",
        "login_approval",
        waiting.approvalId,
        "security",
      ],
    );

    const pending = ok<Pending[]>(await approver.get("/api/auth/login/approval/pending"));
    assert.deepEqual(
      pending.map((p) => [p.id, p.requestingDeviceName, p.requestingIp]),
      [[waiting.approvalId, "İkinci Panel", "127.0.0.1"]],
    );
    assert.ok(Date.parse(pending[0].expiresAt) > Date.parse(pending[0].createdAt));

    assert.deepEqual(ok(await approver.post(`/api/auth/login/approval/${waiting.approvalId}/approve`)), {
      id: waiting.approvalId,
      status: "APPROVED",
    });
    assert.equal((await untilSignal(client)).topic, "velto_id.approvals");
    assert.deepEqual(ok(await waiting.app.get(`/api/auth/login/approval/${waiting.approvalId}`)), {
      status: "APPROVED",
    });
    assert.equal((await waiting.app.get("/api/auth/me")).status, 200);
    // The new device shows up in the list of the approving panel.
    assert.equal((await untilSignal(client)).topic, "velto_id.devices");
    assert.ok((await devices(approver)).some((d) => d.deviceName === "İkinci Panel"));
    assert.deepEqual(ok(await approver.get("/api/auth/login/approval/pending")), []);

    // Decided already: 409, the outcome stays.
    const again = await approver.post(`/api/auth/login/approval/${waiting.approvalId}/deny`);
    assert.equal(again.status, 409);
    assert.equal((again.body as { error: string }).error, "REQUEST_NOT_PENDING");
  });

  it("deny: the waiting panel's poll answers DENIED and it stays signed out", async () => {
    const approver = await approvalDeviceApp(suite.server.origin);
    const waiting = await waitingSignIn(suite.server.origin);
    ok(await approver.post(`/api/auth/login/approval/${waiting.approvalId}/deny`));
    assert.deepEqual(ok(await waiting.app.get(`/api/auth/login/approval/${waiting.approvalId}`)), { status: "DENIED" });
    assert.equal(waiting.app.cookies.has("velto_session"), false);
  });

  it("refuses devices without the role, other accounts' requests and unknown actions", async () => {
    const approver = await approvalDeviceApp(suite.server.origin);
    const waiting = await waitingSignIn(suite.server.origin);
    const zeynepWaiting = (
      await new AppClient(suite.server.origin).post("/api/auth/login/new-device", {
        identifier: ZEYNEP.address,
        password: ZEYNEP.password,
        clientName: "x",
      })
    ).body as {
      approvalId: string;
    };

    // Zeynep signs in through her phone's approval, on a device without the role.
    const plain = await signInZeynep(suite.server.origin);
    for (const path of [
      "/api/auth/login/approval/pending",
      "/api/auth/password-reset/pending",
      "/api/velto-os/crash-reports",
      "/api/velto-os/education/boards",
    ]) {
      const res = await plain.get(path);
      assert.deepEqual([res.status, (res.body as { error: string }).error], [403, "NOT_APPROVAL_DEVICE"], path);
    }
    assert.equal((await plain.post(`/api/auth/login/approval/${zeynepWaiting.approvalId}/approve`)).status, 403);

    const cases: [string, number, string][] = [
      [`/api/auth/login/approval/${zeynepWaiting.approvalId}/approve`, 404, "APPROVAL_NOT_FOUND"],
      ["/api/auth/login/approval/00000000000000000000000000000000/approve", 404, "APPROVAL_NOT_FOUND"],
      [`/api/auth/login/approval/${waiting.approvalId}/expire`, 404, "NOT_FOUND"],
      ["/api/auth/password-reset/999/approve", 404, "PASSWORD_RESET_NOT_FOUND"],
    ];
    for (const [path, status, error] of cases) {
      const res = await approver.post(path);
      assert.deepEqual([res.status, (res.body as { error: string }).error], [status, error], path);
    }
    assert.deepEqual(
      (await new AppClient(suite.server.origin).post(`/api/auth/login/approval/${waiting.approvalId}/approve`)).status,
      401,
    );
    assert.equal(suite.server.store.auth.approval(waiting.approvalId)!.status, "PENDING");
    assert.equal(suite.server.store.auth.approval(zeynepWaiting.approvalId)!.status, "PENDING");
  });

  it("password resets: the demo one is listed; a new one is announced; approve and deny take them off the list", async () => {
    const approver = await approvalDeviceApp(suite.server.origin);
    const client = await live(approver);
    const [demo] = ok<Pending[]>(await approver.get("/api/auth/password-reset/pending"));
    assert.deepEqual([demo.requestingDeviceName, demo.requestingIp], ["Velto Tablet", "88.247.12.90"]);

    const created = ok<{ id: number }>(
      await new AppClient(suite.server.origin).post("/__test/password-resets", {
        address: IHSAN.address,
        deviceName: "Okul Bilgisayarı",
      }),
    );
    const { pushed, topic } = await untilSignal(client);
    assert.equal(topic, "velto_id.approvals");
    const note = pushed[0].notification as Item;
    assert.deepEqual(
      [note.resource_type, note.resource_id, note.title],
      ["password_reset", String(created.id), "Şifre sıfırlama isteği"],
    );
    assert.deepEqual(
      ok<Pending[]>(await approver.get("/api/auth/password-reset/pending")).map((p) => [p.id, p.requestingIp]),
      [
        [demo.id, "88.247.12.90"],
        [created.id, null],
      ],
    );

    assert.deepEqual(ok(await approver.post(`/api/auth/password-reset/${demo.id}/approve`)), {
      id: demo.id,
      status: "APPROVED",
    });
    assert.deepEqual(ok(await approver.post(`/api/auth/password-reset/${created.id}/deny`)), {
      id: created.id,
      status: "DENIED",
    });
    assert.deepEqual(ok(await approver.get("/api/auth/password-reset/pending")), []);
    assert.equal((await approver.post(`/api/auth/password-reset/${demo.id}/deny`)).status, 409);
  });
});
