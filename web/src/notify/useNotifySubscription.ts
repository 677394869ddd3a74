import { useEffect, useRef } from "react";
import type { NotificationItem } from "../lib/types";
import { useNotify } from "./NotifyContext";

/**
 * Calls `callback` for each new notification that `predicate` accepts. The
 * latest predicate and callback are used without subscribing again.
 */
export function useNotifySubscription(predicate: (item: NotificationItem) => boolean, callback: () => void): void {
  const { subscribe } = useNotify();
  const latest = useRef({ predicate, callback });
  latest.current = { predicate, callback };

  useEffect(
    () =>
      subscribe((item) => {
        if (latest.current.predicate(item)) latest.current.callback();
      }),
    [subscribe],
  );
}
