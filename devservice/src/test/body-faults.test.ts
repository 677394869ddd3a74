import assert from "node:assert/strict";
import { after, before, describe, it } from "node:test";
import type { Service } from "../server.js";
import { AppClient, IHSAN, loginBody, request, withService } from "../test-support/client.js";

// The C++ back end and the page read these codes and texts, so each answer is pinned byte for byte.
const NOT_JSON = { error: "INVALID_REQUEST", message: "İstek gövdesi geçerli JSON değil." };
const NOT_OBJECT = { error: "INVALID_REQUEST", message: "İstek gövdesi bir JSON nesnesi olmalı." };
const invalid = (message: string) => ({ error: "INVALID_REQUEST", message });

/** A body as sent: JSON text of a value, or raw text when wrapped in `raw`. */
type Sent = { raw: string } | { json: unknown } | undefined;
const raw = (text: string): Sent => ({ raw: text });
const json = (value: unknown): Sent => ({ json: value });

/** Faults every JSON route answers alike, before its own members are looked at. */
const shapeFaults: [string, Sent, number, object][] = [
  ["not JSON", raw("{"), 400, NOT_JSON],
  ["truncated JSON", raw('{"a":'), 400, NOT_JSON],
  ["empty body", undefined, 400, NOT_OBJECT],
  ["blank body", raw("  \n"), 400, NOT_OBJECT],
  ["null", json(null), 400, NOT_OBJECT],
  ["array", json([{}]), 400, NOT_OBJECT],
  ["text", json("x"), 400, NOT_OBJECT],
  ["number", json(5), 400, NOT_OBJECT],
  [
    "over the limit",
    raw(`{"a":"${"x".repeat(1024 * 1024)}"}`),
    413,
    { error: "PAYLOAD_TOO_LARGE", message: "İstek gövdesi çok büyük." },
  ],
];

type Case = [label: string, method: string, path: string, body: Sent, status: number, answer: object];

describe("request bodies", () => {
  let service: Service;
  let app: AppClient;
  let bearer: string;
  let deviceId: number;
  let osDevice: number;
  let messageId: string;

  before(async () => {
    service = await withService({ testAdmin: false });
    app = new AppClient(service.app);
    assert.equal((await app.post("/api/auth/login", loginBody(IHSAN.address, IHSAN.password))).status, 200);
    deviceId = ((await app.get("/api/devices")).body as { id: number; isCurrentDevice: boolean }[]).find(
      (d) => d.isCurrentDevice,
    )!.id;
    bearer = ((await app.post("/api/notify/token")).body as { accessToken: string }).accessToken;
    osDevice = service.store.veltoOs.devicesOf(IHSAN.address)[0].id;
    messageId = ((await app.get("/api/mail/inbox")).body as { id: string }[])[0].id;
  });
  after(() => service.close());

  async function send(client: AppClient | null, method: string, path: string, body: Sent, headers = {}) {
    const text = body === undefined ? undefined : "raw" in body ? body.raw : JSON.stringify(body.json);
    const init = { headers: { ...headers }, body: text };
    return client ? client.fetch(method, path, init) : request(service.app, method, path, init);
  }

  async function expectAnswer(res: Response, status: number, answer: object, label: string) {
    assert.equal(res.status, status, label);
    assert.equal(res.headers.get("content-type"), "application/json; charset=utf-8", label);
    assert.equal(res.headers.get("cache-control"), "no-store", label);
    assert.equal(await res.text(), JSON.stringify(answer), label);
  }

  /** Each JSON route with the shape faults first, then its own members' faults in the order it checks them. */
  function routeCases(): Case[] {
    const routes: [string, string, [string, Sent, number, object][]][] = [
      [
        "POST",
        "/api/auth/login",
        [
          ["nothing", json({}), 400, invalid("E-Velto adresi ve şifre gerekli.")],
          ["no password", json({ eveltoAddress: "ihsan" }), 400, invalid("E-Velto adresi ve şifre gerekli.")],
          [
            "number password is not text",
            json({ eveltoAddress: "ihsan", password: 12345678 }),
            400,
            invalid("E-Velto adresi ve şifre gerekli."),
          ],
          [
            "null address",
            json({ eveltoAddress: null, password: "x" }),
            400,
            invalid("E-Velto adresi ve şifre gerekli."),
          ],
          [
            "listed address",
            json({ eveltoAddress: ["ihsan"], password: "x" }),
            400,
            invalid("E-Velto adresi ve şifre gerekli."),
          ],
          [
            "extra members and an odd client name are let through",
            json({ eveltoAddress: "nobody@velto.example", password: "x", clientName: 5, extra: true }),
            401,
            { error: "INVALID_CREDENTIALS" },
          ],
        ],
      ],
      [
        "POST",
        "/api/auth/login/new-device",
        [
          ["nothing", json({}), 400, invalid("E-Velto adresi ve şifre gerekli.")],
          [
            "number identifier",
            json({ identifier: 1, password: "x" }),
            400,
            invalid("E-Velto adresi ve şifre gerekli."),
          ],
          [
            "the other form's member",
            json({ eveltoAddress: "ihsan", password: "x" }),
            400,
            invalid("E-Velto adresi ve şifre gerekli."),
          ],
          [
            "extra members",
            json({ identifier: "nobody", password: "x", clientName: [], extra: 1 }),
            401,
            { error: "INVALID_CREDENTIALS" },
          ],
        ],
      ],
      [
        "PATCH",
        "/api/devices/$device",
        [
          ["no name", json({}), 400, invalid("Cihaz adı boş olamaz.")],
          ["number name", json({ deviceName: 7 }), 400, invalid("Cihaz adı boş olamaz.")],
          ["null name", json({ deviceName: null }), 400, invalid("Cihaz adı boş olamaz.")],
          ["blank name", json({ deviceName: " \t " }), 400, invalid("Cihaz adı boş olamaz.")],
          ["long name", json({ deviceName: "ş".repeat(81) }), 400, invalid("Cihaz adı en fazla 80 karakter olabilir.")],
        ],
      ],
      [
        "PATCH",
        "/api/devices/$device/approval-device",
        [
          ["nothing", json({}), 400, invalid("enabled true ya da false olmalı.")],
          ["text true is not true", json({ enabled: "true" }), 400, invalid("enabled true ya da false olmalı.")],
          ["one is not true", json({ enabled: 1 }), 400, invalid("enabled true ya da false olmalı.")],
          ["null", json({ enabled: null }), 400, invalid("enabled true ya da false olmalı.")],
        ],
      ],
      [
        "PATCH",
        "/api/account/password",
        [
          ["nothing", json({}), 400, invalid("currentPassword gerekli.")],
          ["both empty", json({ currentPassword: "", newPassword: "" }), 400, invalid("currentPassword gerekli.")],
          [
            "number current",
            json({ currentPassword: 12345678, newPassword: "x" }),
            400,
            invalid("currentPassword gerekli."),
          ],
          ["no new one", json({ currentPassword: "x" }), 400, invalid("newPassword gerekli.")],
          [
            "number new one",
            json({ currentPassword: "x", newPassword: 123456789 }),
            400,
            invalid("newPassword gerekli."),
          ],
          [
            "wrong current with extra members",
            json({ currentPassword: "wrong", newPassword: "short", extra: 1 }),
            403,
            { error: "INVALID_PASSWORD", message: "Mevcut şifre hatalı." },
          ],
        ],
      ],
      [
        "DELETE",
        "/api/account",
        [
          ["nothing", json({}), 400, invalid("password gerekli.")],
          ["empty", json({ password: "" }), 400, invalid("password gerekli.")],
          ["number", json({ password: 1 }), 400, invalid("password gerekli.")],
          [
            "wrong",
            json({ password: "wrong", extra: 1 }),
            403,
            { error: "INVALID_PASSWORD", message: "Şifre hatalı." },
          ],
        ],
      ],
      [
        "PATCH",
        "/api/mail/inbox/$message",
        [
          ["nothing", json({}), 400, invalid("folder, isFavorite ya da isImportant gerekli.")],
          ["only others", json({ other: 1 }), 400, invalid("folder, isFavorite ya da isImportant gerekli.")],
          ["sent folder", json({ folder: "SENT" }), 400, invalid("folder INBOX, SPAM ya da TRASH olmalı.")],
          ["lower case folder", json({ folder: "inbox" }), 400, invalid("folder INBOX, SPAM ya da TRASH olmalı.")],
          ["null folder", json({ folder: null }), 400, invalid("folder INBOX, SPAM ya da TRASH olmalı.")],
          ["text favourite", json({ isFavorite: "true" }), 400, invalid("isFavorite true ya da false olmalı.")],
          ["number important", json({ isImportant: 1 }), 400, invalid("isImportant true ya da false olmalı.")],
          [
            "folder checked first",
            json({ isImportant: 0, isFavorite: 0, folder: 1 }),
            400,
            invalid("folder INBOX, SPAM ya da TRASH olmalı."),
          ],
          [
            "favourite before important",
            json({ isImportant: 0, isFavorite: 0 }),
            400,
            invalid("isFavorite true ya da false olmalı."),
          ],
        ],
      ],
      [
        "POST",
        "/api/velto-os/agent-token",
        [
          ["nothing", json({}), 404, { error: "DEVICE_NOT_FOUND" }],
          ["word id", json({ deviceId: "abc" }), 404, { error: "DEVICE_NOT_FOUND" }],
          ["fraction id", json({ deviceId: 1.5 }), 404, { error: "DEVICE_NOT_FOUND" }],
          ["boolean id", json({ deviceId: true }), 404, { error: "DEVICE_NOT_FOUND" }],
          ["listed id", json({ deviceId: [1] }), 404, { error: "DEVICE_NOT_FOUND" }],
        ],
      ],
      [
        "POST",
        "/api/store/install",
        [
          ["nothing", json({}), 404, { error: "DEVICE_NOT_FOUND" }],
          ["device before package", json({ deviceId: 999999, packageName: 5 }), 404, { error: "DEVICE_NOT_FOUND" }],
          [
            "number package",
            json({ deviceId: "$os", packageName: 5 }),
            404,
            { error: "APP_NOT_FOUND", message: "Uygulama katalogda bulunamadı." },
          ],
          [
            "no package",
            json({ deviceId: "$os" }),
            404,
            { error: "APP_NOT_FOUND", message: "Uygulama katalogda bulunamadı." },
          ],
        ],
      ],
      [
        "POST",
        "/notify/v1/notifications/delete",
        [
          ["nothing", json({}), 400, invalid("ids bir liste olmalı.")],
          ["text id is not a list", json({ ids: "1" }), 400, invalid("ids bir liste olmalı.")],
          ["number is not a list", json({ ids: 1 }), 400, invalid("ids bir liste olmalı.")],
          ["fraction", json({ ids: [1.5] }), 400, invalid("ids geçersiz.")],
          ["word", json({ ids: [1, "x"] }), 400, invalid("ids geçersiz.")],
          [
            "too many before bad ones",
            json({ ids: Array.from({ length: 101 }, () => "x") }),
            400,
            { error: "TOO_MANY_IDS", message: "Tek seferde en fazla 100 bildirim silinebilir." },
          ],
        ],
      ],
      [
        "POST",
        "/notify/v1/devices/register",
        [
          ["nothing", json({}), 400, invalid("installation_id gerekli.")],
          [
            "blank installation",
            json({ installation_id: " ", platform: "x" }),
            400,
            invalid("installation_id gerekli."),
          ],
          ["number installation", json({ installation_id: 5, platform: 5 }), 400, invalid("installation_id gerekli.")],
          ["no platform", json({ installation_id: "a" }), 400, invalid("platform gerekli.")],
          ["blank platform", json({ installation_id: "a", platform: "\t\n" }), 400, invalid("platform gerekli.")],
          [
            "byte order mark platform",
            json({ installation_id: "a", platform: "\ufeff" }),
            400,
            invalid("platform gerekli."),
          ],
        ],
      ],
    ];
    const cases: Case[] = [];
    for (const [method, path, own] of routes) {
      for (const [label, body, status, answer] of shapeFaults) cases.push([label, method, path, body, status, answer]);
      for (const [label, body, status, answer] of own) cases.push([label, method, path, body, status, answer]);
    }
    return cases;
  }

  function filled(text: string): string {
    return text.replace("$device", String(deviceId)).replace("$message", messageId).replace('"$os"', String(osDevice));
  }

  it("answer each kind of bad body with the route's status and text", async () => {
    for (const [label, method, path, body, status, answer] of routeCases()) {
      const sent = body && "json" in body ? raw(filled(JSON.stringify(body.json))) : body;
      const headers = path.startsWith("/notify/") ? { authorization: `Bearer ${bearer}` } : {};
      const res = await send(path.startsWith("/notify/") ? null : app, method, filled(path), sent, headers);
      await expectAnswer(res, status, answer, `${method} ${path}: ${label}`);
    }
  });

  it("read JSON whatever the content type says", async () => {
    for (const type of ["application/json", "text/plain", "application/x-www-form-urlencoded", "application/xml"]) {
      const headers = { "content-type": type };
      await expectAnswer(
        await send(app, "PATCH", `/api/devices/${deviceId}/approval-device`, json({ enabled: "yes" }), headers),
        400,
        invalid("enabled true ya da false olmalı."),
        type,
      );
      await expectAnswer(
        await send(app, "PATCH", `/api/devices/${deviceId}/approval-device`, raw("enabled=true"), headers),
        400,
        NOT_JSON,
        type,
      );
    }
  });

  it("check the session, the token and the path before the body", async () => {
    const stranger = new AppClient(service.app);
    const cases: [string, AppClient | null, string, string, number, object][] = [
      ["no session", stranger, "PATCH", `/api/devices/${deviceId}`, 401, { error: "UNAUTHORIZED" }],
      ["no session", stranger, "PATCH", "/api/account/password", 401, { error: "UNAUTHORIZED" }],
      ["no session", stranger, "POST", "/api/store/install", 401, { error: "UNAUTHORIZED" }],
      ["unknown device", app, "PATCH", "/api/devices/999999", 404, { error: "DEVICE_NOT_FOUND" }],
      ["unknown device", app, "PATCH", "/api/devices/abc/approval-device", 404, { error: "DEVICE_NOT_FOUND" }],
      ["no token", null, "POST", "/notify/v1/notifications/delete", 401, { error: "UNAUTHORIZED" }],
      ["no token", null, "POST", "/notify/v1/devices/register", 401, { error: "UNAUTHORIZED" }],
    ];
    for (const [label, client, method, path, status, answer] of cases) {
      for (const body of [raw("{"), json({ enabled: "x", deviceName: 5, ids: "x" })]) {
        await expectAnswer(await send(client, method, path, body), status, answer, `${method} ${path}: ${label}`);
      }
    }
  });
});
