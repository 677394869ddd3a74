import type * as wire from "@velto/wire";

// Records of the mail API as the view reads them; the service sends more
// members than these (@velto/wire), and which ones a record has tells what it
// is. Ids of either type are taken.

import type { MailFolder, MailId } from "../lib/types";

export type { MailFolder, MailId, ReceivedFolder } from "../lib/types";

/** Tab order. */
export const MAIL_FOLDERS: readonly MailFolder[] = ["INBOX", "SPAM", "TRASH", "SENT"];

export const MAIL_FOLDER_LABELS: Record<MailFolder, string> = {
  INBOX: "Gelen Kutusu",
  SPAM: "Spam",
  TRASH: "Çöp Kutusu",
  SENT: "Gönderilenler",
};

/** One list entry: a received message has `from`, `readAt` and `isFavorite`; a sent one `to`. */
export interface MailListItem
  extends
    Pick<wire.ReceivedListItem, "subject" | "sentAt">,
    Partial<Pick<wire.ReceivedListItem, "from" | "readAt" | "isFavorite">>,
    Partial<Pick<wire.SentListItem, "to">> {
  id: MailId;
}

export interface MailAttachment extends Pick<wire.MailAttachment, "filename" | "sizeBytes"> {
  id: MailId;
}

export interface MailDetail
  extends MailListItem, Pick<wire.ReceivedDetail, "body">, Partial<Pick<wire.ReceivedDetail, "isImportant">> {
  attachments?: MailAttachment[];
}

export interface BlockedSender extends Omit<wire.BlockedSender, "id"> {
  id: MailId;
}

export type MailFlag = "isFavorite" | "isImportant";

/** A received message, by the members it carries. */
export const isReceivedEntry = (item: MailListItem): boolean => "readAt" in item;
export const hasFlags = (detail: MailDetail): boolean => "isFavorite" in detail;
export const isUnread = (item: MailListItem): boolean => isReceivedEntry(item) && !item.readAt;
