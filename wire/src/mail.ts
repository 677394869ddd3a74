// Velto Mail under /api/mail. Ids are decimal text.

import { Type, type Static } from "@sinclair/typebox";

/** The folders received mail lives in; sent mail has paths of its own. */
export const ReceivedFolder = Type.Union([Type.Literal("INBOX"), Type.Literal("SPAM"), Type.Literal("TRASH")]);
export type ReceivedFolder = Static<typeof ReceivedFolder>;

/** PATCH /mail/inbox/:id: any of the three, at least one. */
export const ReceivedChangeBody = Type.Object({
  folder: Type.Optional(ReceivedFolder),
  isFavorite: Type.Optional(Type.Boolean()),
  isImportant: Type.Optional(Type.Boolean()),
});
export type ReceivedChangeBody = Static<typeof ReceivedChangeBody>;

export interface MailAttachment {
  id: string;
  filename: string;
  contentType: string;
  sizeBytes: number;
}

/** One entry of GET /mail/inbox. */
export interface ReceivedListItem {
  id: string;
  from: string;
  subject: string;
  sentAt: string;
  readAt: string | null;
  isFavorite: boolean;
}

/** GET /mail/inbox/:id (which marks it read) and the answer of changing one. */
export interface ReceivedDetail extends ReceivedListItem {
  /** The recipients, comma separated. */
  to: string;
  folder: ReceivedFolder;
  isImportant: boolean;
  body: string;
  attachments: MailAttachment[];
}

/** One entry of GET /mail/sent. */
export interface SentListItem {
  id: string;
  /** The recipients, comma separated. */
  to: string;
  subject: string;
  sentAt: string;
}

/** GET /mail/sent/:id. */
export interface SentDetail extends SentListItem {
  body: string;
  attachments: MailAttachment[];
}

/** One entry of GET /mail/blocked. */
export interface BlockedSender {
  id: string;
  eveltoAddress: string;
}

/** POST /mail/send: recipients the service did not know, and the new messages' ids. */
export interface MailSendReply {
  notFound: string[];
  messageIds: string[];
}
