import type { NotificationId } from "../lib/types";
import { compareIds, idKey } from "./ids";

/**
 * The ids the client already knows (the set only grows) and the greatest of
 * them, which the live connection names when it authenticates.
 */
export function createKnownIds() {
  const seen = new Set<string>();
  let highest: NotificationId | null = null;
  return {
    /** Notes `id` as known; true when it was not known before. */
    add(id: NotificationId): boolean {
      const key = idKey(id);
      if (seen.has(key)) return false;
      seen.add(key);
      return true;
    },
    /** Raises the greatest id to `id` when it is greater. */
    raiseHighest(id: NotificationId): void {
      if (highest === null || compareIds(highest, id) < 0) highest = id;
    },
    highest: (): NotificationId | null => highest,
  };
}

export type KnownIds = ReturnType<typeof createKnownIds>;
