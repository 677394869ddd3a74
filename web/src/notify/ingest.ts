import type { NotificationItem } from "../lib/types";
import { announceBatch } from "./announceBatch";
import type { ClientView, HeldState } from "./clientState";
import { compareIds, idKey } from "./ids";
import { mergeNotifications } from "./items";

export interface IngestDeps {
  /** The user's notification preference at this moment. */
  isNotificationsEnabled: () => boolean;
  showSystemNotification: (title: string, body: string) => void;
}

const asText = (value: unknown) => (typeof value === "string" ? value : "");

/**
 * Takes notifications pushed over the live connection, in order. A known id
 * only updates the listed item: it never counts, notifies or reaches the
 * listeners twice. The list is updated once for the whole batch, and a large
 * batch raises only a few system notifications and a summary.
 */
export function createIngest(held: HeldState, view: ClientView, deps: IngestDeps) {
  return function ingestNotifications(batch: readonly NotificationItem[]): void {
    if (batch.length === 0) return;
    const fresh: NotificationItem[] = [];
    for (const item of batch) {
      const key = idKey(item.id);
      if (!held.seenIds.has(key)) fresh.push(item);
      held.seenIds.add(key);
      if (held.highestId === null || compareIds(held.highestId, item.id) < 0) held.highestId = item.id;
    }

    view.setItems((items) => mergeNotifications(items, batch));

    const unreadFresh = fresh.filter((item) => !item.read_at);
    if (unreadFresh.length > 0) {
      view.setUnread((unread) => unread + unreadFresh.length);
      if (deps.isNotificationsEnabled()) {
        const notices = unreadFresh.map((item) => ({ title: asText(item.title), body: asText(item.body) }));
        announceBatch(notices, deps.showSystemNotification);
      }
    }
    for (const item of fresh) held.notificationListeners.emit(item);
  };
}
