import type { NotificationItem } from "../lib/types";
import { compareIds, idKey } from "./ids";

// List updates as plain functions of the current list. Every result is free of
// archived items and ordered by id, greatest first.

const byNewestFirst = (a: NotificationItem, b: NotificationItem) => compareIds(b.id, a.id);

/** Batches with more items than a sixteenth of the list take the one-pass merge. */
const LARGE_BATCH_FACTOR = 16;

/**
 * Lays each incoming item over the listed one of the same id (fields it lacks
 * keep their old values) or adds it; archived items leave the list.
 *
 * `current` must be a list these functions produced (ordered, one item per id,
 * nothing archived): new items are placed by binary search and merged in, so a
 * push onto thousands of listed items costs a copy of the list, not a sort of
 * it. Among ids that compare equal ("7" and "007"), listed items stay first and
 * new ones follow in the order they came.
 */
export function mergeNotifications(
  current: readonly NotificationItem[],
  incoming: readonly NotificationItem[],
): NotificationItem[] {
  // Every version of an id in this batch, laid over each other in order.
  const arriving = new Map<string, NotificationItem>();
  for (const item of incoming) {
    const key = idKey(item.id);
    const earlier = arriving.get(key);
    arriving.set(key, earlier ? { ...earlier, ...item } : item);
  }

  // A batch as large as a sync is cheaper to look up in a map of the listed
  // keys and to merge in one pass than by a search per item.
  const large = arriving.size * LARGE_BATCH_FACTOR > current.length;
  const listedAt = large ? new Map(current.map((item, index) => [idKey(item.id), index])) : null;

  const replaced = new Map<number, NotificationItem | null>();
  const added: NotificationItem[] = [];
  for (const [key, item] of arriving) {
    const index = listedAt ? (listedAt.get(key) ?? -1) : indexOfKey(current, item, key);
    if (index < 0) {
      if (!item.archived_at) added.push(item);
      continue;
    }
    const merged = { ...current[index], ...item };
    replaced.set(index, merged.archived_at ? null : merged);
  }
  if (added.length === 0 && replaced.size === 0) return current.slice();
  // Stable: equal ids keep the order they came in.
  added.sort(byNewestFirst);

  const result: NotificationItem[] = [];
  const copyListed = (from: number, to: number) => {
    if (replaced.size === 0) {
      for (let i = from; i < to; i++) result.push(current[i]);
      return;
    }
    for (let i = from; i < to; i++) {
      const update = replaced.get(i);
      if (update === undefined) result.push(current[i]);
      else if (update !== null) result.push(update);
    }
  };
  let next = 0;
  for (const item of added) {
    const at = large ? firstOlderFrom(current, item, next) : firstOlder(current, item, next);
    copyListed(next, at);
    result.push(item);
    next = at;
  }
  copyListed(next, current.length);
  return result;
}

/** The index of the first listed item from `from` on that sorts after `item` (listed equal ids come before it). */
function firstOlder(list: readonly NotificationItem[], item: NotificationItem, from: number): number {
  let low = from;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (byNewestFirst(list[middle], item) <= 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** As `firstOlder`, stepping one by one: for sorted items that spread over the whole list. */
function firstOlderFrom(list: readonly NotificationItem[], item: NotificationItem, from: number): number {
  let at = from;
  while (at < list.length && byNewestFirst(list[at], item) <= 0) at++;
  return at;
}

/** Where the listed item with the key of `item` is, or -1. */
function indexOfKey(list: readonly NotificationItem[], item: NotificationItem, key: string): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (byNewestFirst(list[middle], item) < 0) low = middle + 1;
    else high = middle;
  }
  // Ids that compare equal to this one but are written differently sit together.
  for (let i = low; i < list.length && byNewestFirst(list[i], item) === 0; i++) {
    if (idKey(list[i].id) === key) return i;
  }
  return -1;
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
export function applyStateChange(
  items: readonly NotificationItem[],
  change: StateChange,
  timestamp: string,
): NotificationItem[] {
  const kept = withoutKeys(items, change.archivedKeys);
  return markRead(kept, (item) => change.readAll || change.readKeys.has(idKey(item.id)), timestamp);
}

/** The current time as the service writes it: ISO 8601 in UTC with milliseconds. */
export function nowTimestamp(): string {
  return new Date().toISOString();
}
