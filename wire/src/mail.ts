// Velto Mail under /api/mail. Ids are decimal text.

/** The folders received mail lives in; sent mail has paths of its own. */
export type ReceivedFolder = "INBOX" | "SPAM" | "TRASH";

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
