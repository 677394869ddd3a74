import assert from "node:assert/strict";
import type * as wire from "@velto/wire";
import { connect } from "node:net";
import { describe, it } from "node:test";
import { AVATAR_MAX_BYTES } from "../routes/account.js";
import { avatarForm, JPEG_HEAD, ok, picture, PNG_HEAD, untilSignal, liveServerSuite } from "../test-support/account.js";
import { AppClient, IHSAN, loginBody } from "../test-support/client.js";
import { signIn, type Item } from "../test-support/notify.js";

const suite = liveServerSuite();
const live = (app: AppClient) => suite.live(app);

const me = async (app: AppClient) => ok<wire.Me>(await app.get("/api/auth/me"));

/** GET of a service path as avatar_fetch does it: API base + the profile's avatarUrl. */
async function fetchPicture(app: AppClient, avatarUrl: string) {
  const res = await app.fetch("GET", `/api${avatarUrl}`);
  return { status: res.status, type: res.headers.get("content-type"), bytes: Buffer.from(await res.arrayBuffer()) };
}

describe("profile picture", () => {
  it("round trip: upload, the profile points at it, the bytes come back exactly with their sniffed type", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    assert.equal((await me(app)).current.avatarUrl, null);
    const webp = Buffer.concat([Buffer.from("RIFF\x10\x00\x00\x00WEBPVP8 ", "latin1"), picture([], 300)]);
    const cases: [string, Buffer, string][] = [
      ["jpeg, the largest allowed", picture(JPEG_HEAD, AVATAR_MAX_BYTES), "image/jpeg"],
      // The app always declares image/jpeg; the service goes by the bytes.
      ["png", picture(PNG_HEAD, 5000), "image/png"],
      ["webp", webp, "image/webp"],
    ];
    const urls = new Set<string>();
    for (const [name, bytes, type] of cases) {
      const reply = ok<{ avatarUrl: string }>(await app.form("PUT", "/api/account/avatar", avatarForm(bytes)));
      const { avatarUrl } = (await me(app)).current;
      assert.equal(reply.avatarUrl, avatarUrl, name);
      assert.match(avatarUrl!, /^\/account\/avatar\?v=[0-9a-f]+$/, name);
      urls.add(avatarUrl!);
      const got = await fetchPicture(app, avatarUrl!);
      assert.deepEqual([got.status, got.type], [200, type], name);
      assert.ok(got.bytes.equals(bytes), `${name}: bytes differ`);
    }
    // Each picture gets its own URL: the app caches pictures by URL.
    assert.equal(urls.size, cases.length);
  });

  it("refuses too large and non-picture uploads with the codes the settings card knows, keeping the old picture", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    ok(await app.form("PUT", "/api/account/avatar", avatarForm(picture(JPEG_HEAD, 100))));
    const before = (await me(app)).current.avatarUrl;
    const cases: [string, FormData, number, string][] = [
      ["one byte over", avatarForm(picture(JPEG_HEAD, AVATAR_MAX_BYTES + 1)), 413, "AVATAR_TOO_LARGE"],
      ["5 MiB", avatarForm(picture(JPEG_HEAD, 5 * 1024 * 1024)), 413, "AVATAR_TOO_LARGE"],
      ["empty part", avatarForm(new Uint8Array(0)), 415, "AVATAR_INVALID_TYPE"],
      ["text", avatarForm(Buffer.from("GIF89a, ya da başka bir şey")), 415, "AVATAR_INVALID_TYPE"],
      ["no avatar part", avatarForm(picture(JPEG_HEAD, 100), "resim"), 400, "INVALID_REQUEST"],
    ];
    for (const [name, form, status, error] of cases) {
      const res = await app.form("PUT", "/api/account/avatar", form);
      assert.deepEqual([res.status, (res.body as { error: string }).error], [status, error], name);
    }
    const json = await app.request("PUT", "/api/account/avatar", { avatar: [255, 216] });
    assert.deepEqual([json.status, (json.body as { error: string }).error], [400, "INVALID_REQUEST"]);
    assert.equal((await me(app)).current.avatarUrl, before);
    assert.equal(
      (await new AppClient(suite.server.origin).form("PUT", "/api/account/avatar", avatarForm(picture(JPEG_HEAD, 10))))
        .status,
      401,
    );
  });

  it("after a refused upload the rest of the form is read and dropped, so the connection stays usable", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const cookie = [...app.cookies].map(([k, v]) => `${k}=${v}`).join("; ");
    const size = AVATAR_MAX_BYTES * 2;
    const boundary = "sinir";
    const head = `--${boundary}\r\nContent-Disposition: form-data; name="avatar"; filename="avatar.jpg"\r\nContent-Type: image/jpeg\r\n\r\n`;
    const tail = `\r\n--${boundary}--\r\n`;
    const socket = connect(suite.server.port, suite.server.host);
    let received = "";
    socket.on("data", (d) => (received += d.toString("latin1")));
    await new Promise((resolve) => socket.once("connect", resolve));
    socket.write(
      `PUT /api/account/avatar HTTP/1.1\r\nHost: x\r\nCookie: ${cookie}\r\nContent-Type: multipart/form-data; boundary=${boundary}\r\n` +
        `Content-Length: ${head.length + size + tail.length}\r\n\r\n${head}`,
    );
    socket.write(picture(JPEG_HEAD, size));
    socket.write(tail);
    socket.write("GET /api/health HTTP/1.1\r\nHost: x\r\n\r\n");
    const deadline = Date.now() + 30_000;
    while (!received.includes('{"status":"ok"}') && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
    socket.destroy();
    assert.match(received, /^HTTP\/1\.1 413 [^]*"AVATAR_TOO_LARGE"[^]*HTTP\/1\.1 200 [^]*\{"status":"ok"\}/);
  });

  it("GET without a picture is 404, without a session 401; DELETE clears it; each change signals velto_id.profile", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const client = await live(await signIn(suite.server.origin, IHSAN));
    assert.deepEqual((await fetchPicture(app, "/account/avatar")).status, 404);

    ok(await app.form("PUT", "/api/account/avatar", avatarForm(picture(PNG_HEAD, 64))));
    assert.deepEqual(await untilSignal(client), { pushed: [], topic: "velto_id.profile" });
    const url = (await me(app)).current.avatarUrl!;
    assert.equal((await fetchPicture(new AppClient(suite.server.origin), url)).status, 401);
    // Another account's session gets its own picture (none), never İhsan's.
    const zeynep = new AppClient(suite.server.origin);
    zeynep.cookies.set("velto_device", suite.server.store.auth.devicesOf("zeynep@velto.example")[0].token);
    ok(await zeynep.post("/api/auth/login", loginBody("zeynep", "Velto-Onay-2024")));
    assert.equal((await fetchPicture(zeynep, url)).status, 404);

    ok(await app.delete("/api/account/avatar"), 204);
    assert.deepEqual(await untilSignal(client), { pushed: [], topic: "velto_id.profile" });
    assert.equal((await me(app)).current.avatarUrl, null);
    assert.equal((await fetchPicture(app, url)).status, 404);
    // Nothing to remove: no change, no signal.
    ok(await app.delete("/api/account/avatar"), 204);
    await client.silent();
  });
});

describe("generated pictures (test control)", () => {
  it("stores a picture of any size past the upload limit; it comes back byte-exact through the real path", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const size = 5 * 1024 * 1024;
    const res = ok<{ avatarUrl: string; sizeBytes: number }>(
      await new AppClient(suite.server.origin).post("/__test/avatar", { address: IHSAN.address, size, type: "png" }),
    );
    assert.equal((await me(app)).current.avatarUrl, res.avatarUrl);
    const got = await fetchPicture(app, res.avatarUrl);
    assert.deepEqual([got.status, got.type, got.bytes.length], [200, "image/png", size]);
    assert.ok(got.bytes.equals(picture(PNG_HEAD, size)));

    for (const body of [
      { address: IHSAN.address, size: 3 },
      { address: IHSAN.address, size: 1.5 },
      { address: IHSAN.address, size: 10, type: "gif" },
    ]) {
      assert.equal(
        (await new AppClient(suite.server.origin).post("/__test/avatar", body)).status,
        400,
        JSON.stringify(body),
      );
    }
  });
});

describe("password change", () => {
  it("judges the current password and the new one; nothing changes on a refusal", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const cases: [unknown, number, string, string | undefined][] = [
      [
        { currentPassword: "yanlış-şifre", newPassword: "Yeni-Sifre-2025" },
        403,
        "INVALID_PASSWORD",
        "Mevcut şifre hatalı.",
      ],
      [
        { currentPassword: IHSAN.password, newPassword: "kısa1" },
        400,
        "WEAK_PASSWORD",
        "Yeni şifre en az 8 karakter olmalı.",
      ],
      [{ currentPassword: IHSAN.password }, 400, "INVALID_REQUEST", "newPassword gerekli."],
      [{ currentPassword: "", newPassword: "Yeni-Sifre-2025" }, 400, "INVALID_REQUEST", "currentPassword gerekli."],
    ];
    for (const [body, status, error, message] of cases) {
      const res = await app.patch("/api/account/password", body);
      assert.deepEqual([res.status, res.body], [status, { error, message }], JSON.stringify(body));
    }
    assert.equal((await new AppClient(suite.server.origin).patch("/api/account/password", cases[0][0])).status, 401);
    await signIn(suite.server.origin, IHSAN);
  });

  it("sets the password as sent, keeps this session, ends the others and tells them to reload", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const other = await signIn(suite.server.origin, IHSAN);
    const client = await live(other);
    const next = "  Yeni Şifre 2025 ";
    ok(await app.patch("/api/account/password", { currentPassword: IHSAN.password, newPassword: next }), 204);

    const { pushed, topic } = await untilSignal(client);
    assert.equal(topic, "velto_id.account");
    assert.deepEqual(
      pushed.map((m) => [(m.notification as Item).title, (m.notification as Item).event_type]),
      [["Şifreniz değiştirildi", "velto_id.security.password_changed"]],
    );
    assert.equal((await app.get("/api/auth/me")).status, 200);
    assert.equal((await other.get("/api/auth/me")).status, 401);

    const fresh = () => new AppClient(suite.server.origin);
    assert.equal((await fresh().post("/api/auth/login", loginBody(IHSAN.address, IHSAN.password))).status, 401);
    assert.equal((await fresh().post("/api/auth/login", loginBody(IHSAN.address, next.trim()))).status, 401);
    assert.equal((await fresh().post("/api/auth/login", loginBody(IHSAN.address, next))).status, 200);
  });
});

describe("account deletion", () => {
  it("a wrong password changes nothing", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const res = await app.delete("/api/account", { password: "Velto-Demo-2023" });
    assert.deepEqual([res.status, res.body], [403, { error: "INVALID_PASSWORD", message: "Şifre hatalı." }]);
    assert.equal((await app.delete("/api/account", {})).status, 400);
    assert.equal((await app.get("/api/auth/me")).status, 200);
  });

  it("removes the account: cookies cleared, every session gone, sign-in refused, open panels told and disconnected", async () => {
    const app = await signIn(suite.server.origin, IHSAN);
    const other = await signIn(suite.server.origin, IHSAN);
    const client = await live(other);
    const res = await app.delete("/api/account", { password: IHSAN.password });
    assert.equal(res.status, 204);
    assert.deepEqual(res.setCookies.map((c) => c.split(";")[0]).sort(), ["velto_device=", "velto_session="]);

    assert.deepEqual(await untilSignal(client), { pushed: [], topic: "velto_id.account" });
    assert.equal(await client.closeCode(), 4002);
    assert.equal((await other.get("/api/auth/me")).status, 401);
    const again = await new AppClient(suite.server.origin).post(
      "/api/auth/login",
      loginBody(IHSAN.username, IHSAN.password),
    );
    assert.deepEqual([again.status, again.body], [401, { error: "INVALID_CREDENTIALS" }]);

    // A reset brings the demo account back.
    await suite.server.store.reset();
    await signIn(suite.server.origin, IHSAN);
  });
});
