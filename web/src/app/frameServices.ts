import { useDownloadsActiveCount } from "../downloads";
import type { NotificationItem } from "../lib/types";
import { useNotify } from "../notify/NotifyContext";
import { useFallbackPolling } from "../notify/useFallbackPolling";
import { useSignals } from "../notify/useSignals";

// The frame's view of the stores and hooks that the notification and download
// modules provide.

export interface FrameNotify {
  /** Whether the notification service is on; null while undecided. */
  enabled: boolean | null;
  unread: number;
  open: (item: NotificationItem) => Promise<void>;
}

export function useFrameNotify(): FrameNotify {
  const { enabled, unread, open } = useNotify();
  return { enabled, unread, open };
}

/** Calls `callback` after a burst of any of `topics` (coalesced by the notification client). */
export function useFrameSignals(topics: readonly string[], callback: () => void): void {
  useSignals(topics, callback);
}

export function useFrameDownloads(): { activeCount: number } {
  return { activeCount: useDownloadsActiveCount() };
}

/** Polls for new mail and sign-in requests while the notification service is off (`active`). */
export function useFrameFallbackPolling(isApprovalDevice: boolean, active: boolean): void {
  useFallbackPolling(isApprovalDevice, active);
}
