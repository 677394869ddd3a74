import { DEMO_ACCOUNTS } from "../demo/accounts.js";
import { SUPPORT_MAILBOX } from "../demo/mail.js";
import { bodyOf, bodySchema, type MemberFaults } from "../http/body.js";
import { HttpError, sendJson } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";
import type { Account } from "../store/auth-records.js";
import { receivedDetail, sentDetail, type NewMessage, type StoredAttachment } from "../store/mail-records.js";
import type { Store } from "../store/store.js";
import { sendAttachment } from "./mail.js";
import { announceDelivery } from "./mail-send.js";
import {
  accountBody,
  invalid,
  MAX_DELIVER,
  MailBlockBody,
  MailDeliverBody,
  MailSendsBody,
  MailFillBody,
  MailReceiveBody,
  MAX_FILL,
  notText,
} from "./test-admin-bodies.js";

/** Largest generated attachment: nothing is stored, so this only bounds one download's length. */
const MAX_GENERATED_BYTES = 64 * 1024 * 1024 * 1024;
const TEST_SENDER = "test@velto.example";

/** The account a query names (?address=). */
function accountOf(store: Store, query: { address?: string }): Account {
  if (typeof query.address !== "string") throw new HttpError(400, "INVALID_REQUEST", "address gerekli.");
  const account = store.auth.account(query.address);
  if (!account) throw new HttpError(404, "ACCOUNT_NOT_FOUND");
  return account;
}

const countFault = (max: number) => invalid(`count 1 ile ${max} arasında bir tam sayı olmalı.`);
const notBoolean = (key: string) => [key, invalid(`${key} true ya da false olmalı.`)] as const;
const FILL_FAULTS: MemberFaults = [
  ["folder", invalid("folder INBOX, SPAM, TRASH ya da SENT olmalı.")],
  ["count", countFault(MAX_FILL)],
  notText("subject"),
  notBoolean("read"),
];
const RECEIVE_FAULTS: MemberFaults = [
  ["folder", invalid("folder INBOX, SPAM ya da TRASH olmalı.")],
  notBoolean("announce"),
  notText("from"),
  notText("subject"),
  notText("body"),
  ["attachments", invalid("attachments bir liste olmalı.")],
];

/** [{filename, size, contentType?, seed?}]: attachments whose bytes are a generated pattern, never stored. */
function generatedAttachments(value: unknown[]): Omit<StoredAttachment, "id">[] {
  return (value as Record<string, unknown>[]).map((a) => {
    const ok =
      typeof a === "object" &&
      a !== null &&
      typeof a.filename === "string" &&
      Number.isSafeInteger(a.size) &&
      (a.size as number) >= 0 &&
      (a.size as number) <= MAX_GENERATED_BYTES &&
      (a.contentType === undefined || typeof a.contentType === "string") &&
      (a.seed === undefined || Number.isSafeInteger(a.seed));
    if (!ok) throw new HttpError(400, "INVALID_REQUEST", "Her ek {filename, size, contentType?, seed?} olmalı.");
    return {
      filename: a.filename as string,
      contentType: (a.contentType as string | undefined) ?? "application/octet-stream",
      sizeBytes: a.size as number,
      body: { kind: "pattern", seed: (a.seed as number | undefined) ?? 1 },
    };
  });
}

/**
 * Remote control of the mailboxes for end-to-end tests (--test-admin only):
 * new mail arrives (quietly, or announced like a delivery), folders fill up,
 * senders are blocked, a mailbox is read back whole, and any attachment can
 * be fetched without a session to compare a download with, sends are held
 * back until released (a slow service on demand). Also how often
 * each account asked for its unread count (the panel polls it while
 * notifications are off).
 */
export const testAdminMailRoutes: RoutePlugin = async (app) => {
  const { store, mailSends: gate } = app;

  app.get("/mail", (_request, reply) => {
    const accounts = DEMO_ACCOUNTS.map(({ eveltoAddress }) => eveltoAddress.toLowerCase()).map((address) => ({
      address,
      unreadCount: store.mail.unreadCount(address),
      unreadCountRequests: store.mail.unreadCountRequests(address),
    }));
    sendJson(reply, 200, accounts);
  });

  // Unread mail in the inbox, announced to nobody.
  app.post("/mail/deliver", bodySchema(MailDeliverBody), (request, reply) => {
    const { body, account } = accountBody(store, request, MailDeliverBody, [["count", countFault(MAX_DELIVER)]]);
    const count = body.count ?? 1;
    for (let i = 1; i <= count; i++) {
      const message = {
        from: TEST_SENDER,
        to: [account.eveltoAddress],
        subject: `Test mesajı ${i}`,
        body: "Test denetiminden gönderildi.",
      };
      store.mail.receive(account.eveltoAddress, message, { folder: "INBOX" });
    }
    sendJson(reply, 200, { unreadCount: store.mail.unreadCount(account.eveltoAddress) });
  });

  // Body: { address, folder (INBOX, SPAM, TRASH or SENT), count, subject?, read? }: `count`
  // messages titled "<subject> 1" … "<subject> <count>", a minute apart, the last one newest.
  app.post("/mail/fill", bodySchema(MailFillBody), (request, reply) => {
    const { body, account } = accountBody(store, request, MailFillBody, FILL_FAULTS);
    const { eveltoAddress } = account;
    const { folder, count } = body;
    const subject = body.subject ?? "Toplu mesaj";
    const now = Date.now();
    const ids: string[] = [];
    for (let i = 1; i <= count; i++) {
      const sentAt = new Date(now - (count - i) * 60_000).toISOString();
      const peer = `kisi${i}@velto.example`;
      const message = { subject: `${subject} ${i}`, body: `${subject} ${i}: otomatik doldurulan test mesajı.`, sentAt };
      ids.push(
        folder === "SENT"
          ? store.mail.recordSent(eveltoAddress, { ...message, from: eveltoAddress, to: [peer] }).id
          : store.mail.receive(
              eveltoAddress,
              { ...message, from: peer, to: [eveltoAddress] },
              { folder, readAt: body.read === true ? sentAt : null },
            ).id,
      );
    }
    sendJson(reply, 200, { ids, unreadCount: store.mail.unreadCount(eveltoAddress) });
  });

  // Body: { address, from?, subject?, body?, folder?, attachments?: [{filename, size, contentType?, seed?}], announce? }.
  // A received message (in SPAM when `from` is blocked, unless `folder` says);
  // with announce: true the recipient is told live as for a sent mail.
  app.post("/mail/receive", bodySchema(MailReceiveBody), (request, reply) => {
    const { body, account } = accountBody(store, request, MailReceiveBody, RECEIVE_FAULTS);
    const { eveltoAddress } = account;
    const from = (body.from ?? TEST_SENDER).trim().toLowerCase();
    const message: NewMessage = {
      from,
      to: [eveltoAddress],
      subject: body.subject ?? "Test mesajı",
      body: body.body ?? "Test denetiminden gönderildi.",
      attachments: generatedAttachments(body.attachments ?? []),
    };
    const received = store.mail.receive(eveltoAddress, message, { folder: body.folder });
    const sockets =
      body.announce === true ? announceDelivery(app, received, store.auth.account(from)?.displayName ?? from) : 0;
    sendJson(reply, 200, { message: receivedDetail(received), sockets });
  });

  // The account blocks `sender`; later mail from it goes to SPAM.
  app.post("/mail/block", bodySchema(MailBlockBody), (request, reply) => {
    const { body, account } = accountBody(store, request, MailBlockBody, [["sender", invalid("sender gerekli.")]]);
    sendJson(reply, 200, store.mail.block(account.eveltoAddress, body.sender));
  });

  // ?address=: the whole mailbox (an account's or the support mailbox), received messages with their folder and read state.
  app.get<{ Querystring: { address?: string } }>("/mail/mailbox", (request, reply) => {
    const support = request.query.address?.trim().toLowerCase() === SUPPORT_MAILBOX;
    const address = support ? SUPPORT_MAILBOX : accountOf(store, request.query).eveltoAddress;
    const box = store.mail.mailbox(address);
    sendJson(reply, 200, {
      unreadCount: store.mail.unreadCount(address),
      received: box.received.map(receivedDetail),
      sent: box.sent.map(sentDetail),
      blocked: box.blocked,
    });
  });

  // Sends held ({ hold: true }) wait before anything is stored or answered, until
  // { hold: false } lets them go on; a reset lets them go too. Answers
  // { held, waiting }: whether sends are held now and how many wait.
  app.get("/mail/sends", (_request, reply) => {
    sendJson(reply, 200, { held: gate.held, waiting: gate.count });
  });
  app.post("/mail/sends", bodySchema(MailSendsBody), (request, reply) => {
    const body = bodyOf(request, MailSendsBody, [["hold", invalid("hold true ya da false olmalı.")]]);
    if (body.hold) gate.hold();
    else gate.release();
    sendJson(reply, 200, { held: gate.held, waiting: gate.count });
  });

  // Any account's attachment, without a session: what a download should have written.
  app.get<{ Params: { id: string } }>("/mail/attachments/:id", async (request, reply) =>
    sendAttachment(reply, store.mail.anyAttachment(request.params.id)),
  );
};
