import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { flushSync } from "react-dom";
import type { NotificationItem } from "../lib/types";
import { useSettings } from "../settings/SettingsProvider";
import { NotifyContext, type NotifyContextValue } from "./NotifyContext";
import { createNotifyClient } from "./notifyClient";

/** The signed-in user's notification client: REST list, live connection and subscriptions. */
export function NotifyProvider({ children }: { children: ReactNode }) {
  const { notificationsEnabled } = useSettings();
  // Read when a notification arrives, so it must hold the value of the latest render.
  const preference = useRef(notificationsEnabled);
  preference.current = notificationsEnabled;

  const [enabled, setEnabled] = useState<boolean | null>(null);
  const [connected, setConnected] = useState(false);
  const [items, setItems] = useState<NotificationItem[]>([]);
  const [unread, setUnread] = useState(0);
  const [nextCursor, setNextCursor] = useState<string | null>(null);

  const [client] = useState(() =>
    createNotifyClient(
      { setEnabled, setConnected, setItems, setUnread, setNextCursor },
      {
        isNotificationsEnabled: () => preference.current,
        // A pushed notification is rendered in the task that received it. Left
        // to the scheduler, the render waited in a task of its own, and a frame
        // painted meanwhile (some 40 ms without a GPU) delayed the row by as
        // much. A sync is not: its render is long, and apart from the parsing
        // it leaves the page a moment to answer in between.
        commitPush: flushSync,
      },
    ),
  );

  useEffect(() => {
    void client.start();
    window.addEventListener("online", client.handleOnline);
    return () => {
      window.removeEventListener("online", client.handleOnline);
      client.stop();
    };
  }, [client]);

  const value = useMemo<NotifyContextValue>(
    () => ({
      enabled,
      connected,
      items,
      unread,
      nextCursor,
      reload: client.reload,
      loadMore: client.loadMore,
      markRead: client.markRead,
      readAll: client.readAll,
      archive: client.archive,
      remove: client.remove,
      open: client.open,
      subscribe: client.subscribe,
      subscribeSignals: client.subscribeSignals,
    }),
    [client, enabled, connected, items, unread, nextCursor],
  );

  return <NotifyContext.Provider value={value}>{children}</NotifyContext.Provider>;
}
