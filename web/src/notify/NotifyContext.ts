import { createContext, useContext } from "react";
import type { NotificationId, NotificationItem } from "../lib/types";

export interface NotifyContextValue {
  /** Whether the service has notifications on; null until the start decided. */
  enabled: boolean | null;
  /** The live connection is authenticated. */
  connected: boolean;
  /** Never archived; newest (greatest id) first. */
  items: NotificationItem[];
  unread: number;
  nextCursor: string | null;
  reload: () => Promise<void>;
  loadMore: () => Promise<void>;
  markRead: (id: NotificationId) => Promise<void>;
  readAll: () => Promise<void>;
  archive: (id: NotificationId) => Promise<void>;
  /** Deletes in batches; resolves with the ids not deleted. */
  remove: (ids: readonly NotificationId[]) => Promise<NotificationId[]>;
  open: (item: NotificationItem) => Promise<void>;
  /** New notifications; returns the function that ends the subscription. */
  subscribe: (listener: (item: NotificationItem) => void) => () => void;
  /** Signal topics; returns the function that ends the subscription. */
  subscribeSignals: (listener: (topic: string) => void) => () => void;
}

export const NotifyContext = createContext<NotifyContextValue | null>(null);

export function useNotify(): NotifyContextValue {
  const value = useContext(NotifyContext);
  if (!value) throw new Error("useNotify must be used within NotifyProvider");
  return value;
}
