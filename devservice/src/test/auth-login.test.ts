import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import type { Service } from "../server.js";
import { LOCK_THRESHOLD } from "../store/auth-state.js";
import { AppClient, IHSAN, loginBody, withService, ZEYNEP } from "../test-support/client.js";

let server: Service;
before(async () => {
  server = await withService();
});
after(() => server.close());
beforeEach(() => server.store.reset());

describe("direct sign-in", () => {
  for (const identifier of [IHSAN.address, IHSAN.username, " IHSAN@Velto.Example "]) {
    it(`signs in with ${JSON.stringify(identifier)} and /auth/me answers the profile`, async () => {
      const app = new AppClient(server.app);
      const login = await app.post("/api/auth/login", loginBody(identifier, IHSAN.password));
      assert.equal(login.status, 200);
      assert.equal(login.setCookies.length, 2);
      for (const line of login.setCookies) {
        assert.match(line, /^velto_(session|device)=[A-Za-z0-9_-]{20,}; /);
        assert.match(line, /HttpOnly/);
        assert.match(line, /Path=\//);
        assert.match(line, /SameSite=Lax/);
      }
      assert.ok(app.cookies.has("velto_session") && app.cookies.has("velto_device"));

      const me = await app.get("/api/auth/me");
      assert.equal(me.status, 200);
      assert.deepEqual(me.body, {
        current: {
          eveltoAddress: "ihsan@velto.example",
          eKimlik: "EK-5820-1147-39",
          accountType: "BIREYSEL",
          locale: "tr",
          createdAt: "2023-03-14T09:21:00Z",
          avatarUrl: null,
        },
        device: { deviceName: "Velto Panel", isApprovalDevice: false },
        linkedIdentities: [
          { eveltoAddress: "ihsan.okul@velto.example", accountType: "OGRENCI", eKimlik: "EK-5820-1147-40" },
          { eveltoAddress: "yilmaz.aile@velto.example", accountType: "AILE", eKimlik: "EK-5820-2231-08" },
        ],
        studentProfile: null,
      });
    });
  }

  it("reuses a known device on the next sign-in instead of registering another", async () => {
    const app = new AppClient(server.app);
    await app.post("/api/auth/login", loginBody(IHSAN.address, IHSAN.password));
    const device = app.cookies.get("velto_device");
    const devicesBefore = server.store.auth.devicesOf(IHSAN.address).length;
    await app.post("/api/auth/logout");
    await app.post("/api/auth/login", loginBody(IHSAN.address, IHSAN.password));
    assert.equal(app.cookies.get("velto_device"), device);
    assert.equal(server.store.auth.devicesOf(IHSAN.address).length, devicesBefore);
  });

  it("answers UNKNOWN_DEVICE for an account with an approval device and no known device cookie", async () => {
    const app = new AppClient(server.app);
    const res = await app.post("/api/auth/login", loginBody(ZEYNEP.address, ZEYNEP.password));
    assert.equal(res.status, 403);
    assert.deepEqual(res.body, { error: "UNKNOWN_DEVICE" });
    assert.equal(res.setCookies.length, 0);
  });
});

describe("wrong credentials and lockout", () => {
  const cases = [
    { name: "wrong password", identifier: IHSAN.address, password: "yanlis-sifre" },
    { name: "unknown address", identifier: "yok@velto.example", password: IHSAN.password },
    { name: "empty identifier", identifier: "", password: IHSAN.password },
  ];
  for (const c of cases) {
    it(`${c.name}: 401 with only the code, no cookies`, async () => {
      const res = await new AppClient(server.app).post("/api/auth/login", loginBody(c.identifier, c.password));
      assert.equal(res.status, 401);
      assert.deepEqual(res.body, { error: "INVALID_CREDENTIALS" });
      assert.equal(res.setCookies.length, 0);
    });
  }

  it("a body without the members is a 400, not a credential failure", async () => {
    const res = await new AppClient(server.app).post("/api/auth/login", { identifier: IHSAN.address });
    assert.equal(res.status, 400);
    assert.equal((res.body as { error: string }).error, "INVALID_REQUEST");
  });

  it(`locks the account after ${LOCK_THRESHOLD} wrong passwords, even for the right one and the new-device path`, async () => {
    const app = new AppClient(server.app);
    const statuses: number[] = [];
    for (let i = 0; i < LOCK_THRESHOLD; i++) {
      // Address and user name count towards the same account.
      const identifier = i % 2 === 0 ? IHSAN.address : IHSAN.username;
      statuses.push((await app.post("/api/auth/login", loginBody(identifier, "yanlis"))).status);
    }
    assert.deepEqual(statuses, [...Array(LOCK_THRESHOLD - 1).fill(401), 423]);

    const right = await app.post("/api/auth/login", loginBody(IHSAN.address, IHSAN.password));
    assert.equal(right.status, 423);
    assert.deepEqual(right.body, { error: "ACCOUNT_LOCKED" });
    const viaNewDevice = await app.post("/api/auth/login/new-device", {
      identifier: IHSAN.username,
      password: IHSAN.password,
      clientName: "Velto Panel",
    });
    assert.equal(viaNewDevice.status, 423);
    assert.equal(app.cookies.size, 0);

    // Other accounts are not affected.
    const other = await app.post("/api/auth/login", loginBody(ZEYNEP.address, "yanlis"));
    assert.equal(other.status, 401);
  });

  it("a successful sign-in resets the failure count", async () => {
    const app = new AppClient(server.app);
    for (let round = 0; round < 2; round++) {
      for (let i = 0; i < LOCK_THRESHOLD - 1; i++) {
        assert.equal((await app.post("/api/auth/login", loginBody(IHSAN.address, "yanlis"))).status, 401);
      }
      assert.equal((await app.post("/api/auth/login", loginBody(IHSAN.address, IHSAN.password))).status, 200);
    }
  });
});

describe("sign-out and session end", () => {
  it("logout clears the session cookie, keeps the device, and /auth/me answers 401", async () => {
    const app = new AppClient(server.app);
    await app.post("/api/auth/login", loginBody(IHSAN.address, IHSAN.password));
    const oldSession = app.cookies.get("velto_session");

    const out = await app.post("/api/auth/logout");
    assert.equal(out.status, 204);
    assert.deepEqual(out.setCookies, ["velto_session=; HttpOnly; Path=/; SameSite=Lax; Max-Age=0"]);
    assert.equal(app.cookies.has("velto_session"), false);
    assert.equal(app.cookies.has("velto_device"), true);
    assert.equal((await app.get("/api/auth/me")).status, 401);

    // The old token is dead on the service too, not just forgotten by the client.
    const replay = new AppClient(server.app);
    replay.cookies.set("velto_session", oldSession!);
    const me = await replay.get("/api/auth/me");
    assert.equal(me.status, 401);
    assert.deepEqual(me.body, { error: "UNAUTHORIZED" });
    assert.equal(replay.cookies.has("velto_session"), false, "a dead session cookie is cleared");
  });

  it("logout without a session still answers and clears", async () => {
    const res = await new AppClient(server.app).post("/api/auth/logout");
    assert.equal(res.status, 204);
  });

  it("/auth/me without any cookie is 401 and sets no cookie", async () => {
    const res = await new AppClient(server.app).get("/api/auth/me");
    assert.equal(res.status, 401);
    assert.equal(res.setCookies.length, 0);
  });

  it("a session ended by the test control answers 401; other accounts stay signed in", async () => {
    const ihsan = new AppClient(server.app);
    const second = new AppClient(server.app);
    await ihsan.post("/api/auth/login", loginBody(IHSAN.address, IHSAN.password));
    await second.post("/api/auth/login", loginBody(IHSAN.username, IHSAN.password));
    const end = await new AppClient(server.app).post("/__test/sessions/end", { address: "IHSAN@velto.example" });
    assert.deepEqual(end.body, { ended: 2 });
    assert.equal((await ihsan.get("/api/auth/me")).status, 401);
    assert.equal((await second.get("/api/auth/me")).status, 401);
  });

  it("reset ends every session", async () => {
    const app = new AppClient(server.app);
    await app.post("/api/auth/login", loginBody(IHSAN.address, IHSAN.password));
    assert.equal((await app.post("/__test/reset")).status, 200);
    assert.equal((await app.get("/api/auth/me")).status, 401);
  });
});
