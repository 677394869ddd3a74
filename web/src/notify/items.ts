import type { NotificationItem } from "../lib/types";
import { compareIds, idKey } from "./ids";

// List updates as plain functions of the current list. Every result is free of
// archived items and ordered by id, greatest first.

const byNewestFirst = (a: NotificationItem, b: NotificationItem) => compareIds(b.id, a.id);

/**
 * Lays each incoming item over the listed one of the same id (fields it lacks
 * keep their old values) or adds it; archived items leave the list.
 */
export function mergeNotifications(
  current: readonly NotificationItem[],
  incoming: readonly NotificationItem[],
): NotificationItem[] {
  const byId = new Map<string, NotificationItem>();
  for (const item of current) byId.set(idKey(item.id), item);
  for (const item of incoming) {
    const key = idKey(item.id);
    const listed = byId.get(key);
    byId.set(key, listed ? { ...listed, ...item } : item);
  }
  return [...byId.values()].filter((item) => !item.archived_at).sort(byNewestFirst);
}

/** Gives `read_at` = `timestamp` to the chosen items that have none. */
export function markRead(
  items: readonly NotificationItem[],
  isChosen: (item: NotificationItem) => boolean,
  timestamp: string,
): NotificationItem[] {
  return items.map((item) => (!item.read_at && isChosen(item) ? { ...item, read_at: timestamp } : item));
}

export function withoutKeys(items: readonly NotificationItem[], keys: ReadonlySet<string>): NotificationItem[] {
  return items.filter((item) => !keys.has(idKey(item.id)));
}

export interface StateChange {
  readKeys: ReadonlySet<string>;
  archivedKeys: ReadonlySet<string>;
  readAll: boolean;
}

/** A `state` message: archived ids leave, the read ones (or all) get a read time. */
export function applyStateChange(items: readonly NotificationItem[], change: StateChange, timestamp: string): NotificationItem[] {
  const kept = withoutKeys(items, change.archivedKeys);
  return markRead(kept, (item) => change.readAll || change.readKeys.has(idKey(item.id)), timestamp);
}

/** The current time as the service writes it: ISO 8601 in UTC with milliseconds. */
export function nowTimestamp(): string {
  return new Date().toISOString();
}
