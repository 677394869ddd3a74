import type { LiveConnections } from "../routes/notify-live.js";
import { MAILBOX_SIGNAL } from "../store/mail-records.js";
import type { Store } from "../store/store.js";
import { announcedMail, isMailNotification } from "./mail.js";

export const FEED_INTERVAL_MS = 60_000;

/**
 * Keeps the demo alive: every minute each demo account gets its next demo
 * notification, pushed to its live sockets. Only for the demo run; tests and
 * the test control need a service that changes only when told to.
 * Answers the function that stops it.
 */
export function startNotificationFeed(store: Store, live: LiveConnections, intervalMs = FEED_INTERVAL_MS): () => void {
  const timer = setInterval(() => {
    for (const [address, source] of store.demoNotifications) {
      const record = store.notify.add(address, source.next());
      // A mail notification names its message: the demo mailbox receives it first.
      const mail = isMailNotification(record) && !store.mail.received(address, record.resourceId!);
      if (mail)
        store.mail.receive(address, announcedMail(record, address), { id: record.resourceId!, folder: "INBOX" });
      live.deliver(record);
      if (mail) live.signal(address, MAILBOX_SIGNAL);
    }
  }, intervalMs);
  timer.unref();
  return () => clearInterval(timer);
}
