import multipart, { type MultipartFile, type MultipartValue } from "@fastify/multipart";
import type * as wire from "@velto/wire";
import type { FastifyInstance, FastifyRequest } from "fastify";
import { createWriteStream } from "node:fs";
import { rm } from "node:fs/promises";
import { Transform } from "node:stream";
import { pipeline } from "node:stream/promises";
import { SUPPORT_MAILBOX } from "../demo/mail.js";
import { HttpError, sendJson } from "../http/json.js";
import { sessionOf } from "../http/session.js";
import type { AttachmentFolder } from "../store/mail-attachments.js";
import { MAILBOX_SIGNAL, type NewMessage, type ReceivedMessage } from "../store/mail-records.js";

/**
 * Tells a recipient about new mail: a velto_mail notification for mail that
 * reached the inbox (spam from a blocked sender stays quiet), and the mailbox
 * signal for any delivery, both to the account's live sockets.
 * Answers how many sockets were told.
 */
export function announceDelivery(app: FastifyInstance, message: ReceivedMessage, senderName: string): number {
  const { store, live } = app;
  if (!store.auth.account(message.owner)) return 0;
  if (message.folder === "INBOX") {
    const record = store.notify.add(message.owner, {
      title: `Yeni e-posta: ${senderName}`,
      body: message.subject,
      category: "mail",
      applicationId: "velto_mail",
      resourceType: "message",
      resourceId: message.id,
      eventType: "velto_mail.message.received",
    });
    live.deliver(record);
  }
  return live.signal(message.owner, MAILBOX_SIGNAL);
}

/**
 * Holds mail sends for end-to-end tests (--test-admin): while held, a send
 * waits after its form was read, before anything is stored or answered,
 * until it is released; a slow service, under the test's control.
 */
export class SendGate {
  private waiting: (() => void)[] | null = null;

  get held(): boolean {
    return this.waiting !== null;
  }

  /** How many sends wait now. */
  get count(): number {
    return this.waiting?.length ?? 0;
  }

  hold(): void {
    this.waiting ??= [];
  }

  /** Lets every waiting send go on; later sends no longer wait. Answers how many went on. */
  release(): number {
    const waiting = this.waiting ?? [];
    this.waiting = null;
    for (const go of waiting) go();
    return waiting.length;
  }

  /** Resolves at once unless sends are held. */
  pass(): Promise<void> {
    const waiting = this.waiting;
    if (waiting === null) return Promise.resolve();
    return new Promise((resolve) => waiting.push(resolve));
  }
}

/** What one mail may carry. */
export const MAIL_LIMITS = {
  attachmentBytes: 50 * 1024 * 1024,
  attachments: 20,
  /** All attachments together. */
  formBytes: 100 * 1024 * 1024,
  /** Each of the three text parts. */
  fieldBytes: 1024 * 1024,
  recipients: 50,
} as const;

/** Room for the text parts and the multipart framing on top of the attachments. */
const FRAMING_SLACK = 4 * 1024 * 1024;

const tooLarge = () => new HttpError(413, "MAIL_TOO_LARGE", "Mail en fazla 100 MB olabilir.");
const attachmentTooLarge = () => new HttpError(413, "ATTACHMENT_TOO_LARGE", "Bir ek en fazla 50 MB olabilir.");

/** The parser's own refusals, as the service's error answers. */
function formError(error: unknown): HttpError {
  if (error instanceof HttpError) return error;
  switch ((error as { code?: string }).code) {
    case "FST_REQ_FILE_TOO_LARGE":
      return attachmentTooLarge();
    case "FST_FILES_LIMIT":
      return new HttpError(
        413,
        "TOO_MANY_ATTACHMENTS",
        `Bir maile en fazla ${MAIL_LIMITS.attachments} ek eklenebilir.`,
      );
    case "FST_PARTS_LIMIT":
    case "FST_FIELDS_LIMIT":
      return new HttpError(400, "INVALID_REQUEST", "Formda beklenmeyen alanlar var.");
    default:
      return new HttpError(400, "INVALID_REQUEST", "Mail formu okunamadı.");
  }
}

interface ReceivedForm {
  fields: Map<string, string>;
  files: { path: string; filename: string; contentType: string; sizeBytes: number }[];
}

/**
 * Reads the form part by part: the text parts into memory, each "file" part
 * straight to a file of its own, so an attachment is never held whole.
 * On any failure the files written so far are removed.
 */
async function readForm(request: FastifyRequest, folder: AttachmentFolder): Promise<ReceivedForm> {
  const parts = request.parts() as AsyncIterableIterator<MultipartFile | MultipartValue<unknown>>;
  const form: ReceivedForm = { fields: new Map(), files: [] };
  let total = 0;
  try {
    for await (const part of parts) {
      if (part.type === "field") {
        if (part.valueTruncated) throw new HttpError(413, "FIELD_TOO_LARGE", "Konu ya da mesaj çok uzun.");
        if (!form.fields.has(part.fieldname)) form.fields.set(part.fieldname, String(part.value));
        continue;
      }
      if (part.fieldname !== "file") {
        part.file.resume();
        continue;
      }
      const path = await folder.newPath();
      const file = {
        path,
        filename: part.filename || "attachment",
        contentType: part.mimetype || "application/octet-stream",
        sizeBytes: 0,
      };
      form.files.push(file);
      const count = new Transform({
        transform(chunk: Buffer, _encoding, done) {
          file.sizeBytes += chunk.length;
          total += chunk.length;
          done(total > MAIL_LIMITS.formBytes ? tooLarge() : null, chunk);
        },
      });
      await pipeline(part.file, count, createWriteStream(path));
      if (part.file.truncated) throw attachmentTooLarge();
    }
    return form;
  } catch (error) {
    // Whatever of the request is still coming is read and dropped, so the
    // client gets the answer and the connection stays usable.
    request.raw.unpipe();
    request.raw.resume();
    await Promise.all(form.files.map((f) => rm(f.path, { force: true })));
    throw formError(error);
  }
}

function recipientList(text: string | undefined): string[] {
  let value: unknown;
  try {
    value = text === undefined ? undefined : JSON.parse(text);
  } catch {
    value = undefined;
  }
  if (!Array.isArray(value) || !value.every((v) => typeof v === "string")) {
    throw new HttpError(400, "INVALID_REQUEST", "toEveltoAddresses bir adres listesi (JSON) olmalı.");
  }
  return value as string[];
}

/**
 * POST /api/mail/send: a multipart form of toEveltoAddresses (a JSON list),
 * subject, body and any "file" parts. Each known recipient gets a copy (in
 * SPAM when they blocked the sender) and is told live; the sender keeps one
 * in SENT. Answers {notFound, messageIds}: the addresses that are no mailbox
 * here, and the ids of the recipients' copies (empty when nobody was found,
 * and then nothing is stored).
 */
export async function mailSendRoute(app: FastifyInstance, folder: AttachmentFolder): Promise<void> {
  const { store, mailSends: gate } = app;
  const isMailbox = (address: string) => address === SUPPORT_MAILBOX || store.auth.account(address) !== undefined;

  // Its own scope, so only this route parses multipart; every other body stays text.
  await app.register(async (scope) => {
    await scope.register(multipart, {
      throwFileSizeLimit: true,
      limits: {
        fieldNameSize: 100,
        fieldSize: MAIL_LIMITS.fieldBytes,
        fields: 10,
        fileSize: MAIL_LIMITS.attachmentBytes,
        files: MAIL_LIMITS.attachments,
        parts: MAIL_LIMITS.attachments + 10,
      },
    });

    scope.post("/send", async (request, reply) => {
      const { account } = sessionOf(request);
      if (Number(request.headers["content-length"]) > MAIL_LIMITS.formBytes + FRAMING_SLACK) throw tooLarge();
      if (!request.isMultipart())
        throw new HttpError(400, "INVALID_REQUEST", "Mail multipart/form-data olarak gönderilmeli.");

      const form = await readForm(request, folder);
      const discard = () => Promise.all(form.files.map((f) => rm(f.path, { force: true })));
      const subject = form.fields.get("subject");
      const body = form.fields.get("body");
      let recipients: string[];
      try {
        recipients = recipientList(form.fields.get("toEveltoAddresses"));
        if (subject === undefined || body === undefined)
          throw new HttpError(400, "INVALID_REQUEST", "subject ve body gerekli.");
        if (recipients.length > MAIL_LIMITS.recipients) {
          throw new HttpError(
            400,
            "TOO_MANY_RECIPIENTS",
            `Bir mail en fazla ${MAIL_LIMITS.recipients} alıcıya gönderilebilir.`,
          );
        }
      } catch (error) {
        await discard();
        throw error;
      }
      await gate.pass();

      // The same address twice gets one copy; addresses are case-blind.
      const found: string[] = [];
      const notFound: string[] = [];
      for (const given of recipients) {
        const address = given.trim().toLowerCase();
        if (found.includes(address) || notFound.includes(given)) continue;
        if (isMailbox(address)) found.push(address);
        else notFound.push(given);
      }
      if (found.length === 0) {
        await discard();
        return sendJson(reply, 200, { notFound, messageIds: [] } satisfies wire.MailSendReply);
      }

      const message: NewMessage = {
        from: account.eveltoAddress,
        to: found,
        subject: subject!,
        body: body!,
        attachments: form.files.map((f) => ({
          filename: f.filename,
          contentType: f.contentType,
          sizeBytes: f.sizeBytes,
          body: { kind: "file", path: f.path },
        })),
      };
      store.mail.recordSent(account.eveltoAddress, message);
      const messageIds: string[] = [];
      for (const recipient of found) {
        const copy = store.mail.receive(recipient, message);
        messageIds.push(copy.id);
        announceDelivery(app, copy, account.displayName);
      }
      sendJson(reply, 200, { notFound, messageIds } satisfies wire.MailSendReply);
    });
  });
}
