import type { NotificationItem } from "../lib/types";

// The frame's view of the stores and hooks that the notification and download
// modules provide. Until a module is part of the build its entry here answers
// as "not there": no unread count, no signals, no downloads, no polling.

export interface FrameNotify {
  /** Whether the notification service is on; null while undecided. */
  enabled: boolean | null;
  unread: number;
  open: (item: NotificationItem) => Promise<void>;
}

const NO_NOTIFY: FrameNotify = { enabled: null, unread: 0, open: () => Promise.resolve() };

export function useFrameNotify(): FrameNotify {
  return NO_NOTIFY;
}

/** Calls `callback` after a burst of any of `topics` (coalesced by the notification client). */
export function useFrameSignals(_topics: readonly string[], _callback: () => void): void {}

export function useFrameDownloads(): { activeCount: number } {
  return { activeCount: 0 };
}

export function useFrameFallbackPolling(_isApprovalDevice: boolean, _active: boolean): void {}
