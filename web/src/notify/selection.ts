import type { NotificationItem } from "../lib/types";
import { idKey } from "./ids";

// The view's selection, as id keys in the order they were chosen.

export function toggleKey(selected: ReadonlySet<string>, key: string): Set<string> {
  const next = new Set(selected);
  if (!next.delete(key)) next.add(key);
  return next;
}

export function isAllSelected(visible: readonly NotificationItem[], selected: ReadonlySet<string>): boolean {
  return visible.length > 0 && visible.every((item) => selected.has(idKey(item.id)));
}

/** Everything visible, or nothing when everything visible is already chosen. */
export function toggleAllKeys(visible: readonly NotificationItem[], selected: ReadonlySet<string>): Set<string> {
  return isAllSelected(visible, selected) ? new Set() : new Set(visible.map((item) => idKey(item.id)));
}

/** Drops keys no longer listed; hands back the same set when all are still there. */
export function pruneSelection(selected: ReadonlySet<string>, items: readonly NotificationItem[]): ReadonlySet<string> {
  if (selected.size === 0) return selected;
  const listed = new Set(items.map((item) => idKey(item.id)));
  for (const key of selected) {
    if (!listed.has(key)) return new Set([...selected].filter((k) => listed.has(k)));
  }
  return selected;
}
