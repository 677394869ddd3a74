import type { LiveConnections } from "../routes/notify-live.js";
import type { Store } from "../store/store.js";

export const FEED_INTERVAL_MS = 60_000;

/**
 * Keeps the demo alive: every minute each demo account gets its next demo
 * notification, pushed to its live sockets. Only for the demo run; tests and
 * the test control need a service that changes only when told to.
 * Answers the function that stops it.
 */
export function startNotificationFeed(store: Store, live: LiveConnections, intervalMs = FEED_INTERVAL_MS): () => void {
  const timer = setInterval(() => {
    for (const [address, source] of store.demoNotifications) live.deliver(store.notify.add(address, source.next()));
  }, intervalMs);
  timer.unref();
  return () => clearInterval(timer);
}
