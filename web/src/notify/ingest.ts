import type { NotificationItem } from "../lib/types";
import { announceBatch } from "./announceBatch";
import type { ClientView } from "./clientView";
import type { KnownIds } from "./knownIds";
import { mergeNotifications } from "./items";
import { asText } from "../lib/serviceText";

export interface IngestDeps {
  /** The user's notification preference at this moment. */
  isNotificationsEnabled: () => boolean;
  showSystemNotification: (title: string, body: string) => void;
  /** Hands a notification not known before to the subscribers. */
  announce: (item: NotificationItem) => void;
}

/**
 * Takes notifications pushed over the live connection, in order. A known id
 * only updates the listed item: it never counts, notifies or reaches the
 * listeners twice. The list is updated once for the whole batch, and a large
 * batch raises only a few system notifications and a summary.
 */
export function createIngest(view: ClientView, known: KnownIds, deps: IngestDeps) {
  return function ingestNotifications(batch: readonly NotificationItem[]): void {
    if (batch.length === 0) return;
    const fresh: NotificationItem[] = [];
    for (const item of batch) {
      if (known.add(item.id)) fresh.push(item);
      known.raiseHighest(item.id);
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
    for (const item of fresh) deps.announce(item);
  };
}
