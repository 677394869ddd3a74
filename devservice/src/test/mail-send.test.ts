import assert from "node:assert/strict";
import { mkdtemp, readdir, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { request } from "node:http";
import { join } from "node:path";
import { after, afterEach, before, beforeEach, describe, it } from "node:test";
import { startServer, type RunningServer } from "../server.js";
import { patternBytes } from "../store/mail-attachments.js";
import { AppClient, IHSAN, ZEYNEP } from "../test-support/client.js";
import {
  download,
  encodeForm,
  mailboxOf,
  mailForm,
  ok,
  postMail,
  type EncodedForm,
  type MailDetail,
} from "../test-support/mail.js";
import { LiveClient, notifySession, signIn, signInZeynep } from "../test-support/notify.js";
import { until } from "../test-support/wait.js";

let server: RunningServer;
let dataDir: string;
const opened: LiveClient[] = [];
before(async () => {
  dataDir = await mkdtemp(join(tmpdir(), "velto-mail-test-"));
  server = await startServer({ port: 0, testAdmin: true, dataDir });
});
after(async () => {
  await server.close();
  await rm(dataDir, { recursive: true, force: true });
});
beforeEach(() => server.store.reset());
afterEach(async () => {
  for (const client of opened.splice(0)) if (client.socket.readyState !== client.socket.CLOSED) await client.close();
});

const MiB = 1024 * 1024;
/** Every byte value, NUL and 0xFF included, then more. */
const BINARY = Uint8Array.from({ length: 70_000 }, (_, i) => (i * 7 + (i >> 8)) & 0xff);
const storedFiles = async () => readdir(join(dataDir, "mail-attachments")).catch(() => [] as string[]);

async function liveOf(app: AppClient) {
  const { token, deviceId } = await notifySession(server.origin, app);
  const session = await LiveClient.live(token, deviceId, null);
  opened.push(session.client);
  return session.client;
}

describe("sending mail", () => {
  it("delivers a multipart form with two recipients and an attachment: copies, SENT, notFound, the bytes unchanged", async () => {
    const ihsan = await signIn(server.origin);
    const zeynep = await signInZeynep(server.origin);
    const zeynepBefore = (await mailboxOf(server.origin, ZEYNEP.address)).unreadCount;
    const form = mailForm(
      ["ZEYNEP@velto.example", "yok@velto.example", "zeynep@velto.example", IHSAN.address],
      "Proje dosyası ş ğ",
      "Merhaba,\nekteki dosyaya bakar mısın?",
      [
        { name: "çizelge-ğüş.bin", bytes: BINARY, type: "application/octet-stream" },
        { name: "not.txt", bytes: new TextEncoder().encode("kısa not"), type: "text/plain" },
      ],
    );
    const reply = await ok<{ notFound: string[]; messageIds: string[] }>(postMail(ihsan, server.origin, form));
    assert.deepEqual(reply.notFound, ["yok@velto.example"]);
    assert.equal(reply.messageIds.length, 2, "one copy per distinct recipient");

    const hers = (await mailboxOf(server.origin, ZEYNEP.address)).received.find((m) => m.id === reply.messageIds[0])!;
    assert.deepEqual(
      [hers.folder, hers.from, hers.subject, hers.body, hers.readAt],
      ["INBOX", IHSAN.address, "Proje dosyası ş ğ", "Merhaba,\nekteki dosyaya bakar mısın?", null],
    );
    assert.deepEqual(
      hers.attachments.map(({ filename, sizeBytes, contentType }) => [filename, sizeBytes, contentType]),
      [
        ["çizelge-ğüş.bin", BINARY.length, "application/octet-stream"],
        ["not.txt", 9, "text/plain"],
      ],
    );
    assert.equal((await mailboxOf(server.origin, ZEYNEP.address)).unreadCount, zeynepBefore + 1);

    const mine = await mailboxOf(server.origin, IHSAN.address);
    const sent = mine.sent[0];
    assert.deepEqual(
      [sent.to, sent.subject, sent.attachments.length],
      ["zeynep@velto.example, ihsan@velto.example", "Proje dosyası ş ğ", 2],
    );
    assert.ok(
      mine.received.some((m) => m.id === reply.messageIds[1] && m.folder === "INBOX"),
      "a copy to oneself",
    );

    const got = await download(zeynep, `${server.origin}/api/mail/attachments/${hers.attachments[0].id}`);
    assert.equal(got.status, 200);
    assert.deepEqual(got.bytes, Buffer.from(BINARY));
    assert.equal(got.headers.get("content-length"), String(BINARY.length));
    assert.equal(got.headers.get("content-type"), "application/octet-stream");
    assert.equal(
      got.headers.get("content-disposition"),
      `attachment; filename="_izelge-___.bin"; filename*=UTF-8''${encodeURIComponent("çizelge-ğüş.bin")}`,
    );
    assert.deepEqual(
      (await download(ihsan, `${server.origin}/api/mail/attachments/${sent.attachments[0].id}`)).bytes,
      Buffer.from(BINARY),
    );
    assert.equal(
      (await download(ihsan, `${server.origin}/api/mail/attachments/${hers.attachments[0].id}`)).status,
      404,
      "the recipient's copy is hers",
    );
  });

  it("tells the recipient live: a velto_mail notification naming the message, then the mailbox signal; the sender hears nothing", async () => {
    const ihsan = await signIn(server.origin);
    const zeynep = await signInZeynep(server.origin);
    const hers = await liveOf(zeynep);
    const his = await liveOf(ihsan);
    const reply = await ok<{ messageIds: string[] }>(
      postMail(ihsan, server.origin, mailForm([ZEYNEP.address], "Canlı", "Gövde")),
    );

    const pushed = await hers.next();
    assert.equal(pushed.type, "notification");
    const n = pushed.notification as Record<string, unknown>;
    assert.deepEqual(
      [n.application_id, n.resource_type, n.resource_id, n.title, n.body, n.category, n.read_at],
      ["velto_mail", "message", reply.messageIds[0], "Yeni e-posta: İhsan Yılmaz", "Canlı", "mail", null],
    );
    assert.deepEqual(await hers.next(), { type: "signal", topic: "velto_mail.mailbox" });
    await his.silent();
  });

  it("puts mail from a blocked sender in SPAM, signals the mailbox but sends no notification", async () => {
    const ihsan = await signIn(server.origin);
    const zeynep = await signInZeynep(server.origin);
    await ok(
      new AppClient(server.origin).post("/__test/mail/block", {
        address: ZEYNEP.address,
        sender: "IHSAN@velto.example",
      }),
    );
    const before = await mailboxOf(server.origin, ZEYNEP.address);
    const hers = await liveOf(zeynep);
    const reply = await ok<{ notFound: string[]; messageIds: string[] }>(
      postMail(ihsan, server.origin, mailForm([ZEYNEP.address], "Engelli", "Gövde")),
    );
    assert.deepEqual(reply.notFound, []);
    const after = await mailboxOf(server.origin, ZEYNEP.address);
    assert.equal(after.received.find((m) => m.id === reply.messageIds[0])?.folder, "SPAM");
    assert.equal(after.unreadCount, before.unreadCount);
    assert.deepEqual(await hers.next(), { type: "signal", topic: "velto_mail.mailbox" });
    await hers.silent();
  });

  it("stores nothing when no recipient is found; the support mailbox is one", async () => {
    const ihsan = await signIn(server.origin);
    const sentBefore = (await mailboxOf(server.origin, IHSAN.address)).sent.length;
    const files = [{ name: "a.bin", bytes: BINARY }];
    const none = await ok(postMail(ihsan, server.origin, mailForm(["yok@velto.example", " "], "Konu", "Gövde", files)));
    assert.deepEqual(none, { notFound: ["yok@velto.example", " "], messageIds: [] });
    assert.deepEqual(await ok(postMail(ihsan, server.origin, mailForm([], "Konu", "Gövde"))), {
      notFound: [],
      messageIds: [],
    });
    assert.equal((await mailboxOf(server.origin, IHSAN.address)).sent.length, sentBefore);
    assert.deepEqual(await storedFiles(), [], "the attachment file was dropped");

    const support = await ok<{ notFound: string[]; messageIds: string[] }>(
      postMail(ihsan, server.origin, mailForm(["destek@velto.example"], "[Velto Panel] Hata", "Uygulama kapandı.")),
    );
    assert.deepEqual([support.notFound, support.messageIds.length], [[], 1]);
    const supportBox = await mailboxOf(server.origin, "destek@velto.example");
    assert.deepEqual(
      supportBox.received.map((m) => [m.id, m.from, m.subject, m.folder]),
      [[support.messageIds[0], IHSAN.address, "[Velto Panel] Hata", "INBOX"]],
    );
  });

  // Over 150 MiB of forms pass through here: allow a busy machine minutes, not seconds.
  it(
    "refuses what it cannot take with a JSON error, stores nothing and keeps no file",
    { timeout: 300_000 },
    async () => {
      const ihsan = await signIn(server.origin);
      const sentBefore = (await mailboxOf(server.origin, IHSAN.address)).sent.length;
      const tooMany = mailForm(
        [ZEYNEP.address],
        "s",
        "b",
        Array.from({ length: 21 }, (_, i) => ({ name: `${i}.bin`, bytes: BINARY })),
      );
      const missingSubject = encodeForm([
        { name: "toEveltoAddresses", value: JSON.stringify([ZEYNEP.address]) },
        { name: "body", value: "b" },
        { name: "file", value: BINARY, filename: "x.bin" },
      ]);
      const withRecipients = (value: string) =>
        encodeForm([
          { name: "toEveltoAddresses", value },
          { name: "subject", value: "s" },
          { name: "body", value: "b" },
        ]);
      const cases: [
        what: string,
        form: EncodedForm | { body: string; contentType: string },
        status: number,
        code: string,
      ][] = [
        ["a JSON body", { body: "{}", contentType: "application/json" }, 400, "INVALID_REQUEST"],
        ["recipients not JSON", withRecipients("zeynep@velto.example"), 400, "INVALID_REQUEST"],
        ["recipients not strings", withRecipients("[1]"), 400, "INVALID_REQUEST"],
        ["no subject", missingSubject, 400, "INVALID_REQUEST"],
        [
          "51 recipients",
          mailForm(
            Array.from({ length: 51 }, () => ZEYNEP.address),
            "s",
            "b",
          ),
          400,
          "TOO_MANY_RECIPIENTS",
        ],
        ["21 attachments", tooMany, 413, "TOO_MANY_ATTACHMENTS"],
        [
          "an attachment over 50 MiB",
          mailForm([ZEYNEP.address], "s", "b", [{ name: "big.bin", bytes: new Uint8Array(50 * MiB + 1) }]),
          413,
          "ATTACHMENT_TOO_LARGE",
        ],
        [
          "attachments over 100 MiB together",
          mailForm(
            [ZEYNEP.address],
            "s",
            "b",
            [1, 2, 3].map((i) => ({ name: `${i}.bin`, bytes: new Uint8Array(34 * MiB) })),
          ),
          413,
          "MAIL_TOO_LARGE",
        ],
        ["a subject over 1 MiB", mailForm([ZEYNEP.address], "ş".repeat(MiB), "b"), 413, "FIELD_TOO_LARGE"],
        // Each refusal above leaves the rest of its request unread; the connection must still take this one.
        [
          "a cut-off form",
          {
            body: '--XX\r\nContent-Disposition: form-data; name="subject"\r\n\r\nabc',
            contentType: "multipart/form-data; boundary=XX",
          },
          400,
          "INVALID_REQUEST",
        ],
      ];
      for (const [what, form, status, code] of cases) {
        const res = await postMail(ihsan, server.origin, form);
        assert.deepEqual([res.status, (res.body as { error: string }).error], [status, code], what);
        assert.equal(typeof (res.body as { message?: unknown }).message, "string", `${what}: a message to show`);
      }
      const box = await mailboxOf(server.origin, IHSAN.address);
      assert.equal(box.sent.length, sentBefore);
      assert.deepEqual(await storedFiles(), []);
      // The service is still there and takes the next mail.
      assert.equal((await postMail(ihsan, server.origin, mailForm([ZEYNEP.address], "s", "b"))).status, 200);
    },
  );

  it("survives a client that goes away in the middle of an attachment: nothing stored, no file left", async () => {
    const ihsan = await signIn(server.origin);
    const sentBefore = (await mailboxOf(server.origin, IHSAN.address)).sent.length;
    const { body, contentType } = mailForm([ZEYNEP.address], "Yarım", "b", [
      { name: "yarım.bin", bytes: new Uint8Array(8 * MiB) },
    ]);
    const cookie = [...ihsan.cookies].map(([k, v]) => `${k}=${v}`).join("; ");
    const req = request(`${server.origin}/api/mail/send`, {
      method: "POST",
      headers: { cookie, "content-type": contentType, "content-length": body.length },
    });
    req.on("error", () => {});
    req.write(body.subarray(0, 4 * MiB));
    await until(async () => (await storedFiles()).length > 0, "the attachment is being written");
    assert.equal((await storedFiles()).length, 1, "one file for the one attachment");
    req.destroy();
    await until(async () => (await storedFiles()).length === 0, "the half-written file is removed");
    assert.deepEqual(await storedFiles(), []);
    assert.equal((await mailboxOf(server.origin, IHSAN.address)).sent.length, sentBefore);
    assert.equal((await postMail(ihsan, server.origin, mailForm([ZEYNEP.address], "s", "b"))).status, 200);
  });

  it("answers 401 without a session and stores nothing", async () => {
    const res = await postMail(
      new AppClient(server.origin),
      server.origin,
      mailForm([ZEYNEP.address], "s", "b", [{ name: "a.bin", bytes: BINARY }]),
    );
    assert.deepEqual([res.status, res.body], [401, { error: "UNAUTHORIZED" }]);
    assert.deepEqual(await storedFiles(), []);
    assert.equal((await mailboxOf(server.origin, ZEYNEP.address)).unreadCount, 5);
  });
});

describe("held sends", () => {
  const control = () => new AppClient(server.origin);
  const sends = async () => await ok<{ held: boolean; waiting: number }>(control().get("/__test/mail/sends"));
  async function untilWaiting(count: number) {
    for (let state = await sends(); state.waiting !== count; state = await sends())
      await new Promise((r) => setTimeout(r, 10));
  }
  const sentSubjects = async () => (await mailboxOf(server.origin, IHSAN.address)).sent.map((m) => m.subject);

  it("wait with nothing stored until released; later sends go through at once", async () => {
    const ihsan = await signIn(server.origin);
    assert.deepEqual(await ok(control().post("/__test/mail/sends", { hold: true })), { held: true, waiting: 0 });
    const first = postMail(ihsan, server.origin, mailForm([ZEYNEP.address], "Bekleyen 1", "Gövde"));
    const second = postMail(ihsan, server.origin, mailForm([ZEYNEP.address], "Bekleyen 2", "Gövde"));
    await untilWaiting(2);
    assert.ok(!(await sentSubjects()).some((s) => s.startsWith("Bekleyen")), "nothing stored while held");

    assert.deepEqual(await ok(control().post("/__test/mail/sends", { hold: false })), { held: false, waiting: 0 });
    for (const reply of [first, second]) assert.equal((await ok<{ messageIds: string[] }>(reply)).messageIds.length, 1);
    await ok(postMail(ihsan, server.origin, mailForm([ZEYNEP.address], "Serbest", "Gövde")));
    assert.deepEqual((await sentSubjects()).slice(0, 3).sort(), ["Bekleyen 1", "Bekleyen 2", "Serbest"]);
  });

  it("are let go by a reset of the demo data", async () => {
    const ihsan = await signIn(server.origin);
    await ok(control().post("/__test/mail/sends", { hold: true }));
    const held = postMail(ihsan, server.origin, mailForm([ZEYNEP.address], "Bekleyen", "Gövde"));
    await untilWaiting(1);
    await server.store.reset();
    assert.equal((await held).status, 200);
    assert.deepEqual(await sends(), { held: false, waiting: 0 });
  });

  it("refuses a control without a boolean", async () => {
    for (const body of [{}, { hold: "true" }, { hold: 1 }]) {
      assert.equal((await control().post("/__test/mail/sends", body)).status, 400, JSON.stringify(body));
    }
  });
});

describe("attachment downloads", () => {
  it("streams a generated attachment of any size with its Content-Length, the same bytes every time", async () => {
    const ihsan = await signIn(server.origin);
    const size = 5 * MiB + 3;
    const created = await ok<{ message: MailDetail }>(
      new AppClient(server.origin).post("/__test/mail/receive", {
        address: IHSAN.address,
        attachments: [{ filename: "büyük dosya.pdf", size, contentType: "application/pdf", seed: 7 }],
      }),
    );
    const [attachment] = created.message.attachments;
    assert.deepEqual([attachment.filename, attachment.sizeBytes], ["büyük dosya.pdf", size]);
    const url = `${server.origin}/api/mail/attachments/${attachment.id}`;
    const first = await download(ihsan, url);
    assert.equal(first.status, 200);
    assert.equal(first.headers.get("content-length"), String(size));
    assert.equal(first.headers.get("content-type"), "application/pdf");
    assert.ok(first.bytes.equals(patternBytes(7, 0, size)));
    assert.ok((await download(ihsan, url)).bytes.equals(first.bytes));
    assert.ok(
      (await download(null, `${server.origin}/__test/mail/attachments/${attachment.id}`)).bytes.equals(first.bytes),
      "the test control's copy",
    );

    const empty = await ok<{ message: MailDetail }>(
      new AppClient(server.origin).post("/__test/mail/receive", {
        address: IHSAN.address,
        attachments: [{ filename: "boş.txt", size: 0 }],
      }),
    );
    const none = await download(ihsan, `${server.origin}/api/mail/attachments/${empty.message.attachments[0].id}`);
    assert.deepEqual([none.status, none.headers.get("content-length"), none.bytes.length], [200, "0", 0]);
  });

  it("serves a demo text attachment; an unknown id is a 404 with the error body, no session a 401", async () => {
    const ihsan = await signIn(server.origin);
    const market = (await mailboxOf(server.origin, IHSAN.address)).received
      .flatMap((m) => m.attachments)
      .find((a) => a.filename === "market-listesi.txt")!;
    const got = await download(ihsan, `${server.origin}/api/mail/attachments/${market.id}`);
    assert.equal(got.status, 200);
    assert.match(got.bytes.toString("utf8"), /^Market listesi\n- Süt/);
    assert.equal(got.bytes.length, market.sizeBytes);
    assert.equal(got.headers.get("content-type"), "text/plain; charset=utf-8");

    const unknown = await download(ihsan, `${server.origin}/api/mail/attachments/999999`);
    assert.deepEqual(
      [unknown.status, JSON.parse(unknown.bytes.toString())],
      [404, { error: "ATTACHMENT_NOT_FOUND", message: "Ek bulunamadı." }],
    );
    const anonymous = await download(null, `${server.origin}/api/mail/attachments/${market.id}`);
    assert.deepEqual([anonymous.status, JSON.parse(anonymous.bytes.toString())], [401, { error: "UNAUTHORIZED" }]);
  });
});
