import { useEffect, useRef } from "react";
import { apiGet } from "../lib/bridge";
import { showSystemNotification } from "../lib/systemNotifications";
import { useSettings } from "../settings/SettingsProvider";
import { FALLBACK_POLL_INTERVAL_MS, runFallbackPoll, type PollBaselines } from "./fallbackPoll";

const POLL_DEPS = {
  apiGet: (path: string) => apiGet(path),
  showSystemNotification: (title: string, body: string) => void showSystemNotification(title, body),
};

/**
 * While the notification service is off (`active`) and the user wants
 * notifications, polls for new mail and sign-in requests and announces them.
 * The baselines outlive pauses, so what arrived meanwhile is announced.
 */
export function useFallbackPolling(isApprovalDevice: boolean, active: boolean): void {
  const { notificationsEnabled } = useSettings();
  const baselines = useRef<PollBaselines>({ mail: null, approvals: null });

  useEffect(() => {
    if (!notificationsEnabled || !active) return;
    const poll = () => void runFallbackPoll(baselines.current, isApprovalDevice, POLL_DEPS);
    poll();
    // Fixed rate: a poll starts on time even while the previous one still runs.
    const timer = setInterval(poll, FALLBACK_POLL_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [notificationsEnabled, isApprovalDevice, active]);
}
