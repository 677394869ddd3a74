import { isRecord } from "../lib/serviceText";
import type { NotificationItem } from "../lib/types";
import { isNotificationId } from "./ids";

// Readers for what the notification service sends. Anything that is not the
// expected shape is dropped rather than trusted, so a bad reply or frame can
// neither crash the client nor put an item without an id in the list.

/** An object with a usable id; its other fields are kept as sent. */
export function asNotificationItem(value: unknown): NotificationItem | null {
  return isRecord(value) && isNotificationId(value.id) ? (value as unknown as NotificationItem) : null;
}

export function asNotificationItems(value: unknown): NotificationItem[] | null {
  if (!Array.isArray(value)) return null;
  return value.map(asNotificationItem).filter((item): item is NotificationItem => item !== null);
}

export interface NotificationPage {
  items: NotificationItem[];
  nextCursor: string | null;
}

/** A list reply, or null when it is not one. */
export function readPage(reply: unknown): NotificationPage | null {
  if (!isRecord(reply)) return null;
  const items = asNotificationItems(reply.notifications);
  if (items === null) return null;
  const cursor = reply.next_cursor;
  return { items, nextCursor: typeof cursor === "string" && cursor !== "" ? cursor : null };
}

/** `unread_count` of a reply or message, or null when it has no usable count. */
export function readUnreadCount(reply: unknown): number | null {
  if (!isRecord(reply)) return null;
  const count = reply.unread_count;
  return typeof count === "number" && Number.isFinite(count) && count >= 0 ? count : null;
}
