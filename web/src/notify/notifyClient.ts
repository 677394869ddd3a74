import { showSystemNotification } from "../lib/systemNotifications";
import type { NotificationItem } from "../lib/types";
import { createHeldState, type ClientView } from "./clientState";
import { createIngest } from "./ingest";
import { createListActions } from "./listActions";
import { createLiveConnection } from "./liveConnection";
import { createFrameHandler } from "./messageDispatch";
import { createRestClient } from "./restClient";

export interface NotifyClientOptions {
  isNotificationsEnabled: () => boolean;
}

/** The notification-service client behind one `NotifyProvider`, apart from React. */
export function createNotifyClient(view: ClientView, options: NotifyClientOptions) {
  const held = createHeldState();
  const rest = createRestClient(held, view);
  const actions = createListActions(held, view, rest);
  const ingestNotifications = createIngest(held, view, {
    isNotificationsEnabled: options.isNotificationsEnabled,
    showSystemNotification: (title, body) => void showSystemNotification(title, body),
  });
  const handleFrame = createFrameHandler(held, view, { ingestNotifications });
  const live = createLiveConnection(held, view, { rest, onFrame: handleFrame });

  /**
   * Decides whether the service is on, registers this installation, loads the
   * first page and goes live. Without a token at all the service counts as off.
   */
  async function start(): Promise<void> {
    held.stopped = false;
    const run = ++held.run;
    const current = () => run === held.run && !held.stopped;

    let token;
    try {
      token = await rest.getNotifyToken(false);
    } catch {
      if (current()) view.setEnabled(false);
      return;
    }
    if (!current()) return;
    if (!token) {
      view.setEnabled(false);
      return;
    }
    view.setEnabled(true);
    try {
      await rest.registerDevice();
      await actions.reload();
      if (current()) await live.connectLive();
    } catch {
      // The service is on but unusable for now: an empty or stale list and no
      // live connection until the system comes back online.
    }
  }

  return {
    ...rest,
    ...actions,
    ...live,
    start,
    subscribe: (listener: (item: NotificationItem) => void) => held.notificationListeners.add(listener),
    subscribeSignals: (listener: (topic: string) => void) => held.signalListeners.add(listener),
  };
}

export type NotifyClient = ReturnType<typeof createNotifyClient>;
