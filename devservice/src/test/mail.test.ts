import assert from "node:assert/strict";
import { after, before, beforeEach, describe, it } from "node:test";
import { startNotificationFeed } from "../demo/notification-feed.js";
import { LiveConnections } from "../routes/notify-live.js";
import type { RunningServer } from "../server.js";
import { Store } from "../store/store.js";
import { AppClient, IHSAN, withServer, ZEYNEP } from "../test-support/client.js";
import { download, mailboxOf, ok, type MailDetail, type MailItem } from "../test-support/mail.js";
import { LiveClient, NotifyClient, notifySession, notifyToken, signIn, signInZeynep } from "../test-support/notify.js";
import { until } from "../test-support/wait.js";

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
  return (res.body as { address: string; unreadCount: number; unreadCountRequests: number }[]).find(
    (a) => a.address === address,
  );
};

describe("inbox unread count", () => {
  it("answers a signed-in account its own count; new mail raises it; each request is counted", async () => {
    const ihsan = await signIn(server.origin);
    const zeynepBefore = await mailOf(ZEYNEP.address);
    assert.deepEqual((await ihsan.get("/api/mail/inbox/unread-count")).body, { count: 3 });
    assert.deepEqual((await control().post("/__test/mail/deliver", { address: IHSAN.address, count: 2 })).body, {
      unreadCount: 5,
    });
    assert.deepEqual((await control().post("/__test/mail/deliver", { address: IHSAN.address })).body, {
      unreadCount: 6,
    });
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

const list = async (app: AppClient, path: string) => ok<MailItem[]>(app.get(path));
const subjects = (items: { subject: string }[]) => items.map((m) => m.subject);

describe("mailbox lists", () => {
  it("lists a received folder newest first with the list members; every demo mail notification names an inbox message", async () => {
    const ihsan = await signIn(server.origin);
    const inbox = await list(ihsan, "/api/mail/inbox?folder=INBOX");
    assert.ok(inbox.length >= 20, `${inbox.length}`);
    assert.deepEqual(Object.keys(inbox[0]), ["id", "from", "subject", "sentAt", "readAt", "isFavorite"]);
    const times = inbox.map((m) => m.sentAt);
    assert.deepEqual(times, [...times].sort().reverse());
    assert.equal(inbox.filter((m) => m.readAt === null).length, 3);
    assert.deepEqual(await list(ihsan, "/api/mail/inbox"), inbox, "INBOX when no folder is given");

    const notify = new NotifyClient(server.origin, (await notifyToken(ihsan)).accessToken);
    const announced = (await notify.all()).filter((n) => n.application_id === "velto_mail");
    assert.ok(announced.length > 10);
    for (const n of announced) {
      const message = inbox.find((m) => m.id === n.resource_id);
      assert.equal(message?.subject, n.body, `notification ${n.id} → message ${n.resource_id}`);
    }

    const sent = await list(ihsan, "/api/mail/sent");
    assert.ok(sent.length > 3);
    assert.deepEqual(Object.keys(sent[0]), ["id", "to", "subject", "sentAt"]);
  });

  it("filters by folder, favourites and search text; Turkish letters match case-blind, a blank search is none", async () => {
    const ihsan = await signIn(server.origin);
    const cases: [path: string, expected: (s: string[]) => boolean, what: string][] = [
      [
        "/api/mail/inbox?folder=INBOX&q=s%C3%B6zle%C5%9Fme",
        (s) => s.length === 2 && s.every((x) => x === "Kira sözleşmesi yenileme"),
        "ş inside a word",
      ],
      [
        "/api/mail/inbox?folder=INBOX&q=DO%C4%9EUM+G%C3%9CN%C3%9C",
        (s) => s.join() === "Doğum günü sürprizi hakkında",
        "upper-case Ğ/Ü, + as space",
      ],
      [
        "/api/mail/inbox?folder=INBOX&q=%C5%9E%C4%B0RKET",
        (s) => s.join() === "Şirket pikniği kayıtları başladı",
        "Ş and dotted İ",
      ],
      [
        "/api/mail/inbox?folder=INBOX&q=k%C4%B1%C5%9Fl%C4%B1k",
        (s) => s.join() === "Bağış kampanyası için kıyafetler",
        "a body word with ı and ş",
      ],
      [
        "/api/mail/inbox?folder=INBOX&q=ayse.yilmaz%40velto",
        (s) => s.length >= 2 && s.includes("Bağış kampanyası için kıyafetler"),
        "the sender address",
      ],
      ["/api/mail/inbox?folder=INBOX&q=%20%20", (s) => s.length >= 20, "spaces only"],
      ["/api/mail/inbox?folder=INBOX&q=yokb%C3%B6yleks%C3%B6z", (s) => s.length === 0, "no match"],
      [
        "/api/mail/inbox?folder=INBOX&favorites=true",
        (s) => s.length === 2 && s.includes("Doğalgaz faturası ve aidat bilgisi"),
        "favourites",
      ],
      [
        "/api/mail/inbox?folder=INBOX&q=do%C4%9Falgaz&favorites=true",
        (s) => s.join() === "Doğalgaz faturası ve aidat bilgisi",
        "search and favourites",
      ],
      ["/api/mail/inbox?folder=INBOX&favorites=false", (s) => s.length >= 20, "favourites only when true"],
      ["/api/mail/inbox?folder=SPAM", (s) => s.length === 4 && s.includes("Tebrikler! Çekilişi kazandınız"), "SPAM"],
      ["/api/mail/inbox?folder=TRASH", (s) => s.length === 4, "TRASH"],
      ["/api/mail/sent?q=HALI%20saha", (s) => s.join() === "Cumartesi halı saha", "sent: I folds to ı, %20 as space"],
      ["/api/mail/sent?q=kemal.yildiz", (s) => s.join() === "Cumartesi halı saha", "sent: a recipient"],
    ];
    for (const [path, expected, what] of cases) {
      const found = subjects(await list(ihsan, path));
      assert.ok(expected(found), `${what}: ${path} → ${JSON.stringify(found)}`);
    }
  });

  it("refuses a folder it does not have and a repeated query value", async () => {
    const ihsan = await signIn(server.origin);
    for (const path of [
      "/api/mail/inbox?folder=SENT",
      "/api/mail/inbox?folder=inbox",
      "/api/mail/inbox?folder=INBOX&q=a&q=b",
    ]) {
      const res = await ihsan.get(path);
      assert.deepEqual([res.status, (res.body as { error: string }).error], [400, "INVALID_REQUEST"], path);
    }
  });
});

describe("reading and changing mail", () => {
  it("opening a received message marks it read once and lowers the unread count; a sent message opens as is", async () => {
    const ihsan = await signIn(server.origin);
    const [newest] = await list(ihsan, "/api/mail/inbox?folder=INBOX");
    assert.equal(newest.readAt, null);
    const detail = await ok<MailDetail>(ihsan.get(`/api/mail/inbox/${newest.id}`));
    assert.deepEqual(Object.keys(detail), [
      "id",
      "from",
      "subject",
      "sentAt",
      "readAt",
      "isFavorite",
      "to",
      "folder",
      "isImportant",
      "body",
      "attachments",
    ]);
    assert.ok(detail.readAt);
    assert.equal(detail.body.length > 0 && detail.folder === "INBOX", true);
    assert.deepEqual(Object.keys(detail.attachments[0]), ["id", "filename", "sizeBytes", "contentType"]);
    assert.equal(
      (await ok<MailDetail>(ihsan.get(`/api/mail/inbox/${newest.id}`))).readAt,
      detail.readAt,
      "read time kept",
    );
    assert.deepEqual((await ihsan.get("/api/mail/inbox/unread-count")).body, { count: 2 });

    const [sent] = await list(ihsan, "/api/mail/sent");
    const sentDetail = await ok<MailDetail>(ihsan.get(`/api/mail/sent/${sent.id}`));
    assert.deepEqual(Object.keys(sentDetail), ["id", "to", "subject", "sentAt", "body", "attachments"]);
    assert.equal((await ihsan.get(`/api/mail/inbox/${sent.id}`)).status, 404, "a sent id is not a received one");
  });

  it("PATCH sets flags and moves between folders; the unread count follows the inbox", async () => {
    const ihsan = await signIn(server.origin);
    const [newest] = await list(ihsan, "/api/mail/inbox?folder=INBOX");
    const patch = (body: unknown) => ihsan.request("PATCH", `/api/mail/inbox/${newest.id}`, body);

    const flagged = await ok<MailDetail>(patch({ isFavorite: true, isImportant: true }));
    assert.deepEqual(
      [flagged.isFavorite, flagged.isImportant, flagged.readAt],
      [true, true, null],
      "a flag does not mark read",
    );
    assert.ok(subjects(await list(ihsan, "/api/mail/inbox?folder=INBOX&favorites=true")).includes(newest.subject));

    assert.equal((await ok<MailDetail>(patch({ folder: "SPAM" }))).folder, "SPAM");
    assert.ok(!(await list(ihsan, "/api/mail/inbox?folder=INBOX")).some((m) => m.id === newest.id));
    assert.ok((await list(ihsan, "/api/mail/inbox?folder=SPAM")).some((m) => m.id === newest.id));
    assert.deepEqual(
      (await ihsan.get("/api/mail/inbox/unread-count")).body,
      { count: 2 },
      "unread spam is not counted",
    );
    await ok(patch({ folder: "INBOX" }));
    assert.deepEqual((await ihsan.get("/api/mail/inbox/unread-count")).body, { count: 3 });

    const bad: unknown[] = [
      {},
      { folder: "SENT" },
      { folder: "inbox" },
      { isFavorite: "true" },
      { isImportant: 1 },
      [true],
      null,
    ];
    for (const body of bad) assert.equal((await patch(body)).status, 400, JSON.stringify(body));
    assert.deepEqual((await ihsan.request("PATCH", "/api/mail/inbox/424242", { isFavorite: true })).body, {
      error: "MESSAGE_NOT_FOUND",
    });
  });

  it("deletes received and sent mail for good, with their attachments; empties one received folder", async () => {
    const ihsan = await signIn(server.origin);
    const withAttachment = (await mailboxOf(server.origin, IHSAN.address)).received.find(
      (m) => m.folder === "INBOX" && m.attachments.length > 0,
    )!;
    const attachmentUrl = `${server.origin}/api/mail/attachments/${withAttachment.attachments[0].id}`;
    assert.equal((await download(ihsan, attachmentUrl)).status, 200);
    const del = await ihsan.request("DELETE", `/api/mail/inbox/${withAttachment.id}`);
    assert.deepEqual([del.status, del.body], [204, null]);
    assert.deepEqual((await ihsan.get(`/api/mail/inbox/${withAttachment.id}`)).body, { error: "MESSAGE_NOT_FOUND" });
    assert.equal((await ihsan.request("DELETE", `/api/mail/inbox/${withAttachment.id}`)).status, 404);
    assert.equal((await download(ihsan, attachmentUrl)).status, 404, "its attachment went with it");

    const [sent] = await list(ihsan, "/api/mail/sent");
    assert.equal((await ihsan.request("DELETE", `/api/mail/sent/${sent.id}`)).status, 204);
    assert.equal((await ihsan.get(`/api/mail/sent/${sent.id}`)).status, 404);

    const inboxBefore = (await list(ihsan, "/api/mail/inbox?folder=INBOX")).length;
    assert.deepEqual((await ihsan.post("/api/mail/inbox/empty/TRASH")).body, { deleted: 4 });
    assert.deepEqual(await list(ihsan, "/api/mail/inbox?folder=TRASH"), []);
    assert.equal((await list(ihsan, "/api/mail/inbox?folder=INBOX")).length, inboxBefore, "other folders untouched");
    assert.deepEqual((await ihsan.post("/api/mail/inbox/empty/TRASH")).body, { deleted: 0 });
    for (const folder of ["SENT", "trash"])
      assert.equal((await ihsan.post(`/api/mail/inbox/empty/${folder}`)).status, 400, folder);
  });

  it("lists and unblocks blocked senders", async () => {
    const ihsan = await signIn(server.origin);
    const blocked = await ok<{ id: string; eveltoAddress: string }[]>(ihsan.get("/api/mail/blocked"));
    assert.deepEqual(
      blocked.map((b) => b.eveltoAddress),
      ["kampanya@firsatlar.example", "cekilis@hediye.example"],
    );
    assert.deepEqual(Object.keys(blocked[0]), ["id", "eveltoAddress"]);
    assert.equal((await ihsan.request("DELETE", `/api/mail/blocked/${blocked[0].id}`)).status, 204);
    assert.deepEqual((await ok<unknown[]>(ihsan.get("/api/mail/blocked"))).length, 1);
    const again = await ihsan.request("DELETE", `/api/mail/blocked/${blocked[0].id}`);
    assert.deepEqual([again.status, (again.body as { error: string }).error], [404, "BLOCKED_SENDER_NOT_FOUND"]);
  });

  it("keeps accounts apart: another account's message, attachment and blocked entry are unknown", async () => {
    const ihsan = await signIn(server.origin);
    const zeynep = await signInZeynep(server.origin);
    const hers = (await mailboxOf(server.origin, ZEYNEP.address)).received.find((m) => m.attachments.length > 0)!;
    const herBlocked = (await mailboxOf(server.origin, ZEYNEP.address)).blocked[0];
    const attempts: [string, string][] = [
      ["GET", `/api/mail/inbox/${hers.id}`],
      ["PATCH", `/api/mail/inbox/${hers.id}`],
      ["DELETE", `/api/mail/inbox/${hers.id}`],
      ["DELETE", `/api/mail/blocked/${herBlocked.id}`],
    ];
    for (const [method, path] of attempts) {
      assert.equal(
        (await ihsan.request(method, path, method === "PATCH" ? { isFavorite: true } : undefined)).status,
        404,
        `${method} ${path}`,
      );
    }
    const url = `${server.origin}/api/mail/attachments/${hers.attachments[0].id}`;
    assert.equal((await download(ihsan, url)).status, 404);
    assert.equal((await download(zeynep, url)).status, 200);
    assert.equal((await mailboxOf(server.origin, ZEYNEP.address)).blocked.length, 1);
  });

  it("answers 401 on every mail path without a session", async () => {
    const anonymous = new AppClient(server.origin);
    const paths: [string, string][] = [
      ["GET", "/api/mail/inbox?folder=INBOX"],
      ["GET", "/api/mail/inbox/1001"],
      ["PATCH", "/api/mail/inbox/1001"],
      ["DELETE", "/api/mail/inbox/1001"],
      ["POST", "/api/mail/inbox/empty/TRASH"],
      ["GET", "/api/mail/sent"],
      ["GET", "/api/mail/sent/100001"],
      ["DELETE", "/api/mail/sent/100001"],
      ["GET", "/api/mail/blocked"],
      ["DELETE", "/api/mail/blocked/1"],
      ["GET", "/api/mail/attachments/1"],
    ];
    for (const [method, path] of paths) {
      const res = await anonymous.request(method, path, method === "PATCH" ? { isFavorite: true } : undefined);
      assert.deepEqual([res.status, res.body], [401, { error: "UNAUTHORIZED" }], `${method} ${path}`);
    }
    assert.equal((await mailboxOf(server.origin, IHSAN.address)).unreadCount, 3, "nothing was read");
  });
});

describe("mail test control", () => {
  it("fills a folder with numbered messages, newest last; delivered test mail is real mail", async () => {
    const ihsan = await signIn(server.origin);
    const demoInbox = (await list(ihsan, "/api/mail/inbox?folder=INBOX")).length;
    const filled = await ok<{ ids: string[]; unreadCount: number }>(
      control().post("/__test/mail/fill", { address: IHSAN.address, folder: "INBOX", count: 2000 }),
    );
    assert.deepEqual([filled.ids.length, filled.unreadCount], [2000, 2003]);
    const inbox = await list(ihsan, "/api/mail/inbox?folder=INBOX");
    assert.deepEqual(subjects(inbox.slice(0, 2)), ["Toplu mesaj 2000", "Toplu mesaj 1999"]);
    assert.equal(inbox.length, demoInbox + 2000);
    assert.equal((await list(ihsan, "/api/mail/inbox?folder=INBOX&q=toplu+mesaj+1999")).length, 1);

    await ok(
      control().post("/__test/mail/fill", {
        address: IHSAN.address,
        folder: "SENT",
        count: 2,
        subject: "Giden",
        read: true,
      }),
    );
    assert.deepEqual(subjects((await list(ihsan, "/api/mail/sent")).slice(0, 2)), ["Giden 2", "Giden 1"]);
    await ok(control().post("/__test/mail/fill", { address: IHSAN.address, folder: "SPAM", count: 1, read: true }));
    assert.equal((await mailboxOf(server.origin, IHSAN.address)).unreadCount, 2003, "spam is not counted");

    await ok(control().post("/__test/mail/deliver", { address: IHSAN.address }));
    assert.equal((await list(ihsan, "/api/mail/inbox?folder=INBOX"))[0].subject, "Test mesajı 1");

    const refused: [unknown, number][] = [
      [{ address: IHSAN.address, folder: "INBOX", count: 10001 }, 400],
      [{ address: IHSAN.address, folder: "INBOX" }, 400],
      [{ address: IHSAN.address, folder: "Gelen", count: 1 }, 400],
      [{ address: IHSAN.address, folder: "INBOX", count: 1, read: "yes" }, 400],
      [{ address: "yok@velto.example", folder: "INBOX", count: 1 }, 404],
    ];
    for (const [body, status] of refused)
      assert.equal((await control().post("/__test/mail/fill", body)).status, status, JSON.stringify(body));
  });

  it("receives a message with generated attachments, quietly or announced; a blocked sender's goes to SPAM", async () => {
    const zeynep = await signInZeynep(server.origin);
    const { token, deviceId } = await notifySession(server.origin, zeynep);
    const { client } = await LiveClient.live(token, deviceId, null);
    try {
      const quiet = await ok<{ message: MailDetail; sockets: number }>(
        control().post("/__test/mail/receive", { address: ZEYNEP.address, subject: "Sessiz" }),
      );
      assert.deepEqual([quiet.message.folder, quiet.message.from, quiet.sockets], ["INBOX", "test@velto.example", 0]);
      await client.silent();

      const loud = await ok<{ message: MailDetail; sockets: number }>(
        control().post("/__test/mail/receive", {
          address: ZEYNEP.address,
          from: "ihsan@velto.example",
          subject: "Ekli",
          attachments: [{ filename: "rapor.pdf", size: 1234, contentType: "application/pdf" }],
          announce: true,
        }),
      );
      assert.deepEqual(
        loud.message.attachments.map((a) => [a.filename, a.sizeBytes, a.contentType]),
        [["rapor.pdf", 1234, "application/pdf"]],
      );
      const pushed = (await client.next()).notification as Record<string, unknown>;
      assert.deepEqual([pushed.title, pushed.resource_id], ["Yeni e-posta: İhsan Yılmaz", loud.message.id]);
      assert.deepEqual(await client.next(), { type: "signal", topic: "velto_mail.mailbox" });

      const blocked = await ok<{ id: string; eveltoAddress: string }>(
        control().post("/__test/mail/block", { address: ZEYNEP.address, sender: " Spam@Ornek.example " }),
      );
      assert.equal(blocked.eveltoAddress, "spam@ornek.example");
      const spam = await ok<{ message: MailDetail }>(
        control().post("/__test/mail/receive", { address: ZEYNEP.address, from: "spam@ornek.example" }),
      );
      assert.equal(spam.message.folder, "SPAM");
      assert.ok(
        (await ok<{ eveltoAddress: string }[]>(zeynep.get("/api/mail/blocked"))).some(
          (b) => b.eveltoAddress === "spam@ornek.example",
        ),
      );

      const refused: unknown[] = [
        { address: ZEYNEP.address, folder: "SENT" },
        { address: ZEYNEP.address, attachments: [{ filename: "a", size: -1 }] },
        { address: ZEYNEP.address, attachments: [{ size: 1 }] },
        { address: ZEYNEP.address, announce: "yes" },
      ];
      for (const body of refused)
        assert.equal((await control().post("/__test/mail/receive", body)).status, 400, JSON.stringify(body));
    } finally {
      await client.close();
    }
  });
});

describe("the demo feed", () => {
  it("puts the message each mail notification names into the inbox", async () => {
    const store = await Store.create();
    const live = new LiveConnections(store);
    const before = store.mail.list(IHSAN.address, "INBOX").length;
    const stop = startNotificationFeed(store, live, 5);
    // Three fed messages, for the last three mail notifications to be the feed's own.
    await until(() => store.mail.list(IHSAN.address, "INBOX").length >= before + 3, "three mails fed");
    stop();
    live.stop();
    const mails = store.notify.newerThan(IHSAN.address, null).filter((n) => n.applicationId === "velto_mail");
    const fed = mails.slice(-3);
    assert.ok(store.mail.list(IHSAN.address, "INBOX").length > before);
    for (const n of fed)
      assert.equal(store.mail.received(IHSAN.address, n.resourceId!)?.subject, n.body, `message ${n.resourceId}`);
  });
});
