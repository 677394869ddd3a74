import type { NotificationId, NotificationItem } from "../lib/types";
import { createListenerSet } from "../lib/listenerSet";
import type { NotifyToken } from "./token";

export type RegistrationId = string | number;

/** Setters of the provider's rendered state. */
export interface ClientView {
  setEnabled(enabled: boolean): void;
  setConnected(connected: boolean): void;
  setItems(update: (items: NotificationItem[]) => NotificationItem[]): void;
  setUnread(update: number | ((unread: number) => number)): void;
  setNextCursor(cursor: string | null): void;
}

/** What the client keeps between calls without re-rendering anything. */
export interface HeldState {
  cachedToken: NotifyToken | null;
  registrationId: RegistrationId | null;
  highestId: NotificationId | null;
  /** Ids (as keys) the client already knows; it only grows. */
  seenIds: Set<string>;
  /** Mirror of the rendered cursor, for `loadMore`. */
  nextCursor: string | null;
  socket: WebSocket | null;
  stopped: boolean;
  attempts: number;
  reconnectTimer: ReturnType<typeof setTimeout> | null;
  /** Bumped by every start, so a start sequence overtaken by a later one (strict mode mounts twice) ends. */
  run: number;
  notificationListeners: ReturnType<typeof createListenerSet<NotificationItem>>;
  signalListeners: ReturnType<typeof createListenerSet<string>>;
}

export function createHeldState(): HeldState {
  return {
    cachedToken: null,
    registrationId: null,
    highestId: null,
    seenIds: new Set(),
    nextCursor: null,
    socket: null,
    stopped: false,
    attempts: 0,
    reconnectTimer: null,
    run: 0,
    notificationListeners: createListenerSet<NotificationItem>(),
    signalListeners: createListenerSet<string>(),
  };
}
