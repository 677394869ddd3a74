import assert from "node:assert/strict";
import type * as wire from "@velto/wire";
import { describe, it } from "node:test";
import { approvalDeviceApp, ok, untilSignal, liveServerSuite } from "../test-support/account.js";
import { AppClient, IHSAN, loginBody, ZEYNEP } from "../test-support/client.js";
import { signIn, type Item } from "../test-support/notify.js";

const suite = liveServerSuite();
const live = (app: AppClient) => suite.live(app);

const admin = (path: string, body: unknown) => new AppClient(suite.server.origin).post(path, body);

/** Zeynep on her phone, the approval device (its device cookie taken from the demo data). */
async function zeynepOnPhone(): Promise<AppClient> {
  const app = new AppClient(suite.server.origin);
  app.cookies.set("velto_device", suite.server.store.auth.devicesOf(ZEYNEP.address)[0].token);
  ok(await app.post("/api/auth/login", loginBody(ZEYNEP.username, ZEYNEP.password)));
  return app;
}

/** A list entry, or a detail with its log. */
type Crash = wire.CrashReportSummary & Partial<Pick<wire.CrashReportDetail, "log">>;
type Status = wire.OsStatus;

describe("crash reports", () => {
  it("lists newest first without logs (cpu only when known); the detail has the log; delete removes it", async () => {
    const app = await approvalDeviceApp(suite.server.origin);
    const list = ok<Crash[]>(await app.get("/api/velto-os/crash-reports"));
    assert.deepEqual(
      list.map((c) => [c.title, c.kind, c.deviceName, c.version, "cpu" in c, "log" in c]),
      [
        ["Velto Tarayıcı yanıt vermedi", "watchdog", "Ev Bilgisayarı", "4.2.0", true, false],
        ["Beklenmedik yeniden başlatma", "panic", "Çalışma Dizüstü", "4.1.3", false, false],
      ],
    );
    const detail = ok<Crash>(await app.get(`/api/velto-os/crash-reports/${list[1].id}`));
    assert.deepEqual({ ...detail, log: undefined }, { ...list[1], log: undefined });
    assert.match(detail.log!, /Kernel panic/);

    ok(await app.delete(`/api/velto-os/crash-reports/${list[1].id}`), 204);
    assert.deepEqual(
      ok<Crash[]>(await app.get("/api/velto-os/crash-reports")).map((c) => c.id),
      [list[0].id],
    );
    for (const res of [
      await app.get(`/api/velto-os/crash-reports/${list[1].id}`),
      await app.delete(`/api/velto-os/crash-reports/${list[1].id}`),
    ]) {
      assert.deepEqual([res.status, (res.body as { error: string }).error], [404, "CRASH_REPORT_NOT_FOUND"]);
    }
    // Another account's report is unknown here.
    const zeynepReport = ok<Crash[]>(await (await zeynepOnPhone()).get("/api/velto-os/crash-reports"))[0];
    assert.equal((await app.get(`/api/velto-os/crash-reports/${zeynepReport.id}`)).status, 404);
  });

  it("a new report is announced with the event type the crash card reloads on", async () => {
    const app = await approvalDeviceApp(suite.server.origin);
    const client = await live(app);
    const report = ok<Crash>(
      await admin("/__test/velto-os/crash-reports", {
        address: IHSAN.address,
        title: "Dosya Yöneticisi kapandı",
        kind: "exception",
      }),
    );
    const { notification } = await client.next();
    assert.deepEqual(
      [(notification as Item).event_type, (notification as Item).resource_type, (notification as Item).resource_id],
      ["velto_id.os.crash_reported", "crash_report", String(report.id)],
    );
    assert.equal(ok<Crash[]>(await app.get("/api/velto-os/crash-reports"))[0].title, "Dosya Yöneticisi kapandı");
  });
});

describe("education boards", () => {
  it("lists the boards with their passwords on the approval device; a changed password is announced", async () => {
    const app = await zeynepOnPhone();
    const boards = ok<{ id: number; sinif: string; kurumKodu: string; locked: boolean; password: string | null }[]>(
      await app.get("/api/velto-os/education/boards"),
    );
    assert.deepEqual(
      boards.map((b) => [b.sinif, b.kurumKodu, b.locked, b.password]),
      [
        ["11-B", "974512", true, "Tahta-11B-2024"],
        ["Fizik Laboratuvarı", "974512", false, "fz42"],
        ["", "", false, null],
      ],
    );
    assert.deepEqual(
      ok(await (await approvalDeviceApp(suite.server.origin)).get("/api/velto-os/education/boards")),
      [],
    );

    const client = await live(app);
    ok(
      await admin(`/__test/velto-os/boards/${boards[0].id}/password`, {
        address: ZEYNEP.address,
        password: "Yeni-Tahta-77",
      }),
    );
    const { pushed, topic } = await untilSignal(client);
    assert.equal(topic, "velto_id.devices");
    assert.equal((pushed[0].notification as Item).event_type, "velto_id.education.password");
    assert.equal(
      ok<{ password: string }[]>(await app.get("/api/velto-os/education/boards"))[0].password,
      "Yeni-Tahta-77",
    );
  });
});

describe("agent and store", () => {
  it("status lists the VeltoOS devices and recent installations, newest first", async () => {
    const status = ok<Status>(await (await signIn(suite.server.origin, IHSAN)).get("/api/velto-os/status"));
    assert.deepEqual(
      status.devices.map((d) => [d.deviceName, d.osName, d.agentPaired, d.lastAgentSeenAt === null]),
      [
        ["Ev Bilgisayarı", "Velto OS 4.2", true, false],
        ["Çalışma Dizüstü", "Velto OS 4.1", false, true],
      ],
    );
    assert.deepEqual(
      status.recentActivity.map((a) => [a.packageName, a.origin, a.status]),
      [
        ["ekran-kaydedici", "REMOTE_INSTALL", "FAILED"],
        ["velto-muzik", "AGENT_REPORT", "SUCCESS"],
        ["velto-ofis", "REMOTE_INSTALL", "SUCCESS"],
      ],
    );
    assert.equal((await new AppClient(suite.server.origin).get("/api/velto-os/status")).status, 401);
  });

  it("a token pairs its device once; a newer token replaces an unused one", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const laptop = ok<Status>(await app.get("/api/velto-os/status")).devices[1];
    const first = ok<{ token: string }>(await app.post("/api/velto-os/agent-token", { deviceId: laptop.id })).token;
    const second = ok<{ token: string }>(
      await app.post("/api/velto-os/agent-token", { deviceId: String(laptop.id) }),
    ).token;
    assert.notEqual(first, second);
    assert.match(second, /^vat_[A-Za-z0-9_-]{32}$/);

    assert.equal((await admin("/__test/velto-os/agent/pair", { token: first })).status, 404);
    ok(await admin("/__test/velto-os/agent/pair", { token: second }));
    assert.equal((await admin("/__test/velto-os/agent/pair", { token: second })).status, 404);
    const paired = ok<Status>(await app.get("/api/velto-os/status")).devices[1];
    assert.equal(paired.agentPaired, true);
    assert.ok(paired.lastAgentSeenAt !== null);

    const zeynepDevice = ok<Status>(await (await zeynepOnPhone()).get("/api/velto-os/status")).devices[0];
    for (const deviceId of [zeynepDevice.id, 999, "x", undefined]) {
      const res = await app.post("/api/velto-os/agent-token", { deviceId });
      assert.deepEqual(
        [res.status, (res.body as { error: string }).error],
        [404, "DEVICE_NOT_FOUND"],
        String(deviceId),
      );
    }
  });

  it("queues an install on a paired device (id as number or text); refuses unpaired devices and unknown packages", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const apps = ok<{ id: number; packageName: string; version: string; architecture: string; sizeBytes: number }[]>(
      await app.get("/api/store/apps"),
    );
    assert.equal(apps.length, 6);
    assert.deepEqual(apps.find((a) => a.packageName === "kod-atolyesi")!.sizeBytes, 2_500_000);
    const [home, laptop] = ok<Status>(await app.get("/api/velto-os/status")).devices;

    const queued = ok<{ packageName: string; status: string; origin: string; completedAt: null }>(
      await app.post("/api/store/install", { deviceId: String(home.id), packageName: "geogebra-egitim" }),
    );
    assert.deepEqual(
      [queued.packageName, queued.status, queued.origin, queued.completedAt],
      ["geogebra-egitim", "QUEUED", "REMOTE_INSTALL", null],
    );
    ok(await app.post("/api/store/install", { deviceId: home.id, packageName: "velto-muzik" }));
    assert.deepEqual(
      ok<Status>(await app.get("/api/velto-os/status"))
        .recentActivity.slice(0, 2)
        .map((a) => [a.packageName, a.deviceName, a.status]),
      [
        ["velto-muzik", "Ev Bilgisayarı", "QUEUED"],
        ["geogebra-egitim", "Ev Bilgisayarı", "QUEUED"],
      ],
    );

    const cases: [unknown, number, string][] = [
      [{ deviceId: laptop.id, packageName: "velto-ofis" }, 409, "AGENT_NOT_PAIRED"],
      [{ deviceId: home.id, packageName: "yok-boyle-paket" }, 404, "APP_NOT_FOUND"],
      [{ deviceId: 12345, packageName: "velto-ofis" }, 404, "DEVICE_NOT_FOUND"],
    ];
    for (const [body, status, error] of cases) {
      const res = await app.post("/api/store/install", body);
      assert.deepEqual([res.status, (res.body as { error: string }).error], [status, error], JSON.stringify(body));
    }
  });
});
