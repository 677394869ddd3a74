import type { NotificationItem } from "../lib/types";
import type { ClientView } from "./clientView";
import { applyStateChange, nowTimestamp } from "./items";
import { ackMessage, parseServerMessage } from "./messages";

export interface DispatchDeps {
  ingestNotifications: (items: readonly NotificationItem[]) => void;
  /** Runs the ingestion of one pushed notification (see NotifyClientOptions). */
  commitPush: (apply: () => void) => void;
  /** The live connection was accepted. */
  onAuthenticated: () => void;
  onSignal: (topic: string) => void;
}

/** Acts on one frame of the live connection; frames it cannot use are ignored. */
export function createFrameHandler(view: ClientView, deps: DispatchDeps) {
  return function handleFrame(data: unknown, socket: WebSocket): void {
    const message = parseServerMessage(data);
    if (!message) return;
    switch (message.type) {
      case "auth_ok":
        deps.onAuthenticated();
        view.setConnected(true);
        break;
      case "sync":
        deps.ingestNotifications(message.notifications);
        break;
      case "sync_complete":
        view.setUnread(message.unreadCount);
        break;
      case "signal":
        deps.onSignal(message.topic);
        break;
      case "notification":
        // Acknowledged whatever handling it took, so the service stops resending it.
        try {
          deps.commitPush(() => deps.ingestNotifications([message.notification]));
        } finally {
          socket.send(ackMessage(message.notification.id));
        }
        break;
      case "state": {
        if (message.unreadCount !== null) view.setUnread(message.unreadCount);
        const timestamp = nowTimestamp();
        view.setItems((items) => applyStateChange(items, message, timestamp));
        break;
      }
    }
  };
}
