import type * as wire from "@velto/wire";

/** The signal topic that tells a signed-in client its mailbox changed. */
export const MAILBOX_SIGNAL = "velto_mail.mailbox";

/** The folders received mail lives in; sent mail has a list of its own. */
export type ReceivedFolder = wire.ReceivedFolder;
export const RECEIVED_FOLDERS: readonly ReceivedFolder[] = ["INBOX", "SPAM", "TRASH"];

export function isReceivedFolder(value: unknown): value is ReceivedFolder {
  return typeof value === "string" && (RECEIVED_FOLDERS as readonly string[]).includes(value);
}

/**
 * Where an attachment's bytes come from: a file under the service's data
 * folder (sent mail), bytes held in memory (small demo texts), or a
 * deterministic pattern of any length that is never stored (large demo and
 * test attachments).
 */
export type AttachmentBody =
  { kind: "file"; path: string } | { kind: "bytes"; data: Buffer } | { kind: "pattern"; seed: number };

/** One attachment of one message. Every copy of a mail has attachments with ids of its own. */
export interface StoredAttachment {
  id: string;
  filename: string;
  contentType: string;
  sizeBytes: number;
  body: AttachmentBody;
}

interface MessageBase {
  /** Decimal text; notifications carry it as their resource_id, and the page compares ids strictly. */
  id: string;
  owner: string;
  /** Recipient addresses. */
  to: string[];
  subject: string;
  body: string;
  sentAt: string;
  attachments: StoredAttachment[];
  /** Creation order, breaking ties between equal sentAt. */
  seq: number;
  /** Folded sender, recipients, subject and body, for search. */
  searchText: string;
}

export interface ReceivedMessage extends MessageBase {
  kind: "received";
  folder: ReceivedFolder;
  from: string;
  readAt: string | null;
  isFavorite: boolean;
  isImportant: boolean;
}

export interface SentMessage extends MessageBase {
  kind: "sent";
}

export interface BlockedSender {
  id: string;
  eveltoAddress: string;
}

/** What a producer (the send route, demo data, the test control) chooses for a new message. */
export interface NewMessage {
  from: string;
  to: string[];
  subject: string;
  body: string;
  sentAt?: string;
  attachments?: Omit<StoredAttachment, "id">[];
}

/**
 * Case-insensitive matching that knows Turkish: "İ", "I", "Ş", "Ğ" lower-case
 * as in Turkish, and dotted and dotless i count as one letter, so "IŞIK",
 * "ışık" and "işik" find each other, and so do "İstanbul" and "istanbul".
 */
export function foldForSearch(text: string): string {
  return text.normalize("NFC").toLocaleLowerCase("tr").replace(/ı/g, "i");
}

export function attachmentView(a: StoredAttachment): wire.MailAttachment {
  return { id: a.id, filename: a.filename, sizeBytes: a.sizeBytes, contentType: a.contentType };
}

export function receivedListItem(m: ReceivedMessage): wire.ReceivedListItem {
  return { id: m.id, from: m.from, subject: m.subject, sentAt: m.sentAt, readAt: m.readAt, isFavorite: m.isFavorite };
}

export function receivedDetail(m: ReceivedMessage): wire.ReceivedDetail {
  return {
    ...receivedListItem(m),
    to: m.to.join(", "),
    folder: m.folder,
    isImportant: m.isImportant,
    body: m.body,
    attachments: m.attachments.map(attachmentView),
  };
}

export function sentListItem(m: SentMessage): wire.SentListItem {
  return { id: m.id, to: m.to.join(", "), subject: m.subject, sentAt: m.sentAt };
}

export function sentDetail(m: SentMessage): wire.SentDetail {
  return { ...sentListItem(m), body: m.body, attachments: m.attachments.map(attachmentView) };
}
