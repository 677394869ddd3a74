import assert from "node:assert/strict";
import type * as wire from "@velto/wire";
import { randomBytes } from "node:crypto";
import { AppClient, type Reply } from "./client.js";

/** A list entry: a received message has `from`, `readAt` and `isFavorite`; a sent one `to`. */
export type MailItem = Pick<wire.SentListItem, "id" | "subject" | "sentAt"> &
  Partial<Pick<wire.ReceivedListItem, "from" | "readAt" | "isFavorite"> & Pick<wire.SentListItem, "to">>;

/** A message, received (with its folder and flags) or sent. */
export type MailDetail = MailItem &
  Pick<wire.SentDetail, "body" | "attachments"> &
  Partial<Pick<wire.ReceivedDetail, "folder" | "isImportant">>;

export interface Mailbox {
  unreadCount: number;
  received: MailDetail[];
  sent: MailDetail[];
  blocked: wire.BlockedSender[];
}

export interface OutgoingFile {
  name: string;
  bytes: Uint8Array;
  type?: string;
}

export interface FormPart {
  name: string;
  value: string | Uint8Array;
  /** Makes it a file part. */
  filename?: string;
  type?: string;
}

export interface EncodedForm {
  body: Buffer;
  contentType: string;
}

/**
 * multipart/form-data framed as the app's HTTP client frames it: text parts
 * with only a Content-Disposition, file parts with the file name in UTF-8 as
 * it is and a Content-Type. Values go out byte for byte (line breaks included).
 */
export function encodeForm(parts: FormPart[]): EncodedForm {
  const boundary = `------------------------${randomBytes(8).toString("hex")}`;
  const chunks: Buffer[] = [];
  for (const part of parts) {
    let head = `--${boundary}\r\nContent-Disposition: form-data; name="${part.name}"`;
    if (part.filename !== undefined)
      head += `; filename="${part.filename}"\r\nContent-Type: ${part.type ?? "application/octet-stream"}`;
    chunks.push(Buffer.from(`${head}\r\n\r\n`), Buffer.from(part.value), Buffer.from("\r\n"));
  }
  chunks.push(Buffer.from(`--${boundary}--\r\n`));
  return { body: Buffer.concat(chunks), contentType: `multipart/form-data; boundary=${boundary}` };
}

/** The mail form as the app's sender builds it: recipients as one JSON part, subject, body, then one "file" part per attachment. */
export function mailForm(to: string[], subject: string, body: string, files: OutgoingFile[] = []): EncodedForm {
  return encodeForm([
    { name: "toEveltoAddresses", value: JSON.stringify(to) },
    { name: "subject", value: subject },
    { name: "body", value: body },
    ...files.map((f) => ({ name: "file", value: f.bytes, filename: f.name, type: f.type })),
  ]);
}

/** POSTs a form (or any text with its content type) to /api/mail/send with the client's cookies. */
export async function postMail(
  app: AppClient,
  origin: string,
  form: EncodedForm | { body: string; contentType: string },
): Promise<Reply> {
  const headers: Record<string, string> = { "content-type": form.contentType };
  const cookie = [...app.cookies].map(([k, v]) => `${k}=${v}`).join("; ");
  if (cookie) headers.cookie = cookie;
  let res: Response;
  try {
    res = await fetch(`${origin}/api/mail/send`, { method: "POST", headers, body: form.body });
  } catch (error) {
    // fetch says only "fetch failed"; what broke is in its cause.
    throw new Error(`POST /api/mail/send: ${String((error as Error).cause ?? error)}`, { cause: error });
  }
  const text = await res.text();
  return { status: res.status, body: text === "" ? null : (JSON.parse(text) as unknown), setCookies: [] };
}

/** GETs raw bytes with the client's cookies. */
export async function download(
  app: AppClient | null,
  url: string,
): Promise<{ status: number; headers: Headers; bytes: Buffer }> {
  const cookie = app ? [...app.cookies].map(([k, v]) => `${k}=${v}`).join("; ") : "";
  const res = await fetch(url, { headers: cookie ? { cookie } : {} });
  return { status: res.status, headers: res.headers, bytes: Buffer.from(await res.arrayBuffer()) };
}

/** The whole mailbox of an account, through the test control. */
export async function mailboxOf(origin: string, address: string): Promise<Mailbox> {
  const res = await new AppClient(origin).get(`/__test/mail/mailbox?address=${encodeURIComponent(address)}`);
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body as Mailbox;
}

/** A successful request's body. */
export async function ok<T>(reply: Promise<Reply>): Promise<T> {
  const res = await reply;
  assert.ok(res.status >= 200 && res.status < 300, `${res.status} ${JSON.stringify(res.body)}`);
  return res.body as T;
}
