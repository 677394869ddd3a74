// Records of the mail API as the view reads them; the service sends more
// members than these, and which ones a record has tells what it is.

/** Ids come as the service sends them and are compared by strict equality. */
export type MailId = string | number;

export type MailFolder = "INBOX" | "SPAM" | "TRASH" | "SENT";

/** Received folders share the paths under "/mail/inbox"; SENT has paths of its own. */
export type ReceivedFolder = Exclude<MailFolder, "SENT">;

/** Tab order. */
export const MAIL_FOLDERS: readonly MailFolder[] = ["INBOX", "SPAM", "TRASH", "SENT"];

export const MAIL_FOLDER_LABELS: Record<MailFolder, string> = {
  INBOX: "Gelen Kutusu",
  SPAM: "Spam",
  TRASH: "Çöp Kutusu",
  SENT: "Gönderilenler",
};

/** One list entry: a received message has `from`, `readAt` and `isFavorite`; a sent one `to`. */
export interface MailListItem {
  id: MailId;
  subject: string;
  sentAt: string;
  from?: string;
  to?: string;
  readAt?: string | null;
  isFavorite?: boolean;
}

export interface MailAttachment {
  id: MailId;
  filename: string;
  sizeBytes: number;
}

export interface MailDetail extends MailListItem {
  body: string;
  isImportant?: boolean;
  attachments?: MailAttachment[];
}

export interface BlockedSender {
  id: MailId;
  eveltoAddress: string;
}

export type MailFlag = "isFavorite" | "isImportant";

/** A received message, by the members it carries. */
export const isReceivedEntry = (item: MailListItem): boolean => "readAt" in item;
export const hasFlags = (detail: MailDetail): boolean => "isFavorite" in detail;
export const isUnread = (item: MailListItem): boolean => isReceivedEntry(item) && !item.readAt;
