import { createListenerSet } from "../lib/listenerSet";
import { showSystemNotification } from "../lib/systemNotifications";
import type { NotificationItem } from "../lib/types";
import type { ClientView } from "./clientView";
import { createIngest } from "./ingest";
import { createKnownIds } from "./knownIds";
import { createListActions } from "./listActions";
import { createLiveConnection } from "./liveConnection";
import { createFrameHandler } from "./messageDispatch";
import { createRestClient } from "./restClient";

export interface NotifyClientOptions {
  isNotificationsEnabled: () => boolean;
  /**
   * Runs the handling of one pushed notification so that what it changes is
   * on the page when it returns; by default it is simply run.
   */
  commitPush?: (apply: () => void) => void;
}

/**
 * The notification-service client behind one `NotifyProvider`, apart from
 * React. Each piece of its state has one owner: the REST side keeps the token
 * and the registration, the list actions the cursor, the live connection its
 * socket and backoff, the known ids what was seen; the client itself keeps
 * the subscribers and which start is current.
 */
export function createNotifyClient(view: ClientView, options: NotifyClientOptions) {
  const notificationListeners = createListenerSet<NotificationItem>();
  const signalListeners = createListenerSet<string>();
  /** Bumped by every start, so a start sequence overtaken by a later one (strict mode mounts twice) ends. */
  let runs = 0;

  const known = createKnownIds();
  const rest = createRestClient(view);
  const actions = createListActions(view, rest, known);
  const ingestNotifications = createIngest(view, known, {
    isNotificationsEnabled: options.isNotificationsEnabled,
    showSystemNotification: (title, body) => void showSystemNotification(title, body),
    announce: notificationListeners.emit,
  });
  // The frame handler needs the connection, which needs the handler: it is bound late.
  const live = createLiveConnection(view, {
    rest,
    highestId: known.highest,
    onFrame: (data, socket) => handleFrame(data, socket),
  });
  const handleFrame = createFrameHandler(view, {
    ingestNotifications,
    commitPush: options.commitPush ?? ((apply) => apply()),
    onAuthenticated: live.authenticated,
    onSignal: signalListeners.emit,
  });

  /**
   * Decides whether the service is on, registers this installation, loads the
   * first page and goes live. Without a token at all the service counts as off.
   */
  async function start(): Promise<void> {
    live.resume();
    const run = ++runs;
    const current = () => run === runs && !live.isStopped();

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
    ...actions,
    start,
    stop: live.stop,
    handleOnline: live.handleOnline,
    subscribe: notificationListeners.add,
    subscribeSignals: signalListeners.add,
  };
}
