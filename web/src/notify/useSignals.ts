import { useEffect, useRef } from "react";
import { createSignalBurst } from "../lib/signalBurst";
import { useNotify } from "./NotifyContext";

/** A burst of signals yields one call this long after its first signal. */
export const SIGNAL_COALESCE_MS = 250;

/**
 * Calls `callback` once per burst of signals of any of `topics`. A new list
 * with the same topics keeps the subscription.
 */
export function useSignals(topics: readonly string[], callback: () => void): void {
  const { subscribeSignals } = useNotify();
  const latestCallback = useRef(callback);
  latestCallback.current = callback;
  const latestTopics = useRef(topics);
  latestTopics.current = topics;
  const topicsKey = topics.join("|");

  useEffect(() => {
    const wanted = new Set(latestTopics.current);
    const burst = createSignalBurst(SIGNAL_COALESCE_MS, () => latestCallback.current());
    const unsubscribe = subscribeSignals((topic) => {
      if (wanted.has(topic)) burst.signal();
    });
    return () => {
      unsubscribe();
      burst.cancel();
    };
  }, [subscribeSignals, topicsKey]);
}
