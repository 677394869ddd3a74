import type { NotificationId, NotificationItem } from "../lib/types";
import { idKey, isNotificationId } from "./ids";
import { isRecord } from "../lib/serviceText";
import { asNotificationItem, asNotificationItems, readUnreadCount } from "./incoming";

// The live connection's JSON text frames, each an object with a string `type`.

export type ServerMessage =
  | { type: "auth_ok" }
  | { type: "sync"; notifications: NotificationItem[] }
  | { type: "sync_complete"; unreadCount: number }
  | { type: "signal"; topic: string }
  | { type: "notification"; notification: NotificationItem }
  | {
      type: "state";
      unreadCount: number | null;
      readKeys: Set<string>;
      archivedKeys: Set<string>;
      readAll: boolean;
    };

function idKeys(value: unknown): Set<string> {
  const keys = new Set<string>();
  if (Array.isArray(value)) for (const id of value) if (isNotificationId(id)) keys.add(idKey(id));
  return keys;
}

/**
 * A frame as a message the client acts on, or null for anything else: text
 * that is not JSON, binary frames, other types, or a known type whose members
 * are unusable.
 */
export function parseServerMessage(data: unknown): ServerMessage | null {
  if (typeof data !== "string") return null;
  let message: unknown;
  try {
    message = JSON.parse(data);
  } catch {
    return null;
  }
  if (!isRecord(message)) return null;

  switch (message.type) {
    case "auth_ok":
      return { type: "auth_ok" };
    case "sync": {
      const notifications = asNotificationItems(message.notifications);
      return notifications && { type: "sync", notifications };
    }
    case "sync_complete": {
      const unreadCount = readUnreadCount(message);
      return unreadCount === null ? null : { type: "sync_complete", unreadCount };
    }
    case "signal":
      return typeof message.topic === "string" ? { type: "signal", topic: message.topic } : null;
    case "notification": {
      const notification = asNotificationItem(message.notification);
      return notification && { type: "notification", notification };
    }
    case "state":
      return {
        type: "state",
        unreadCount: readUnreadCount(message),
        readKeys: idKeys(message.read_ids),
        archivedKeys: idKeys(message.archived_ids),
        readAll: message.read_all === true,
      };
    default:
      return null;
  }
}

export function authMessage(
  accessToken: string,
  deviceId: NotificationId | null,
  lastNotificationId: NotificationId | null,
): string {
  return JSON.stringify({
    type: "auth",
    access_token: accessToken,
    device_id: deviceId,
    last_notification_id: lastNotificationId,
  });
}

export function ackMessage(notificationId: NotificationId): string {
  return JSON.stringify({ type: "ack", notification_id: notificationId });
}
