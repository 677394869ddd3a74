import { useCallback, useEffect, useRef, useState } from "react";
import { UNREAD_COUNT_PATH } from "../lib/apiPaths";
import { apiGet } from "../lib/bridge";
import { useNotify } from "../notify/NotifyContext";
import { useSignals } from "../notify/useSignals";
import { recordsWithIds } from "../lib/serviceText";
import { APPROVALS_SIGNAL_TOPICS, fetchPendingLists } from "../devices/approvalRequests";
import { COUNT_UNKNOWN, COUNTER_APPROVALS, COUNTER_MAIL, COUNTER_UNREAD } from "./dashboardTexts";

const MAILBOX_SIGNAL_TOPICS: readonly string[] = ["velto_mail.mailbox"];

export interface DashboardCountersProps {
  isApprovalDevice: boolean;
}

function Counter({ label, value }: { label: string; value: number | string }) {
  return (
    <div className="card info-tile">
      <div className="info-tile-label">{label}</div>
      <div className="info-tile-value">{value}</div>
    </div>
  );
}

/** New mail, unread notifications and, on the approval device, pending approvals. */
export function DashboardCounters({ isApprovalDevice }: DashboardCountersProps) {
  const { enabled, unread } = useNotify();
  const [mailCount, setMailCount] = useState<number | null>(null);
  const [approvalsCount, setApprovalsCount] = useState<number | null>(null);

  const approvalDevice = useRef(isApprovalDevice);
  approvalDevice.current = isApprovalDevice;

  const loadMail = useCallback(async () => {
    try {
      const answer = await apiGet<{ count?: unknown }>(UNREAD_COUNT_PATH);
      if (typeof answer?.count === "number") setMailCount(answer.count);
    } catch {
      // The last count stays.
    }
  }, []);

  const loadApprovals = useCallback(async () => {
    if (!approvalDevice.current) {
      setApprovalsCount(null);
      return;
    }
    const [resets, logins] = await fetchPendingLists();
    // An answer that arrives after this device lost the role must not bring the tile back.
    if (!approvalDevice.current) return;
    // Only the requests the approvals card can show a row for are counted.
    if (Array.isArray(resets) && Array.isArray(logins))
      setApprovalsCount(recordsWithIds(resets).length + recordsWithIds(logins).length);
  }, []);

  useEffect(() => {
    void loadMail();
    void loadApprovals();
  }, [isApprovalDevice, loadMail, loadApprovals]);

  useSignals(MAILBOX_SIGNAL_TOPICS, () => void loadMail());
  useSignals(APPROVALS_SIGNAL_TOPICS, () => void loadApprovals());

  return (
    <div className="info-grid fade-in-up dashboard-counters">
      <Counter label={COUNTER_MAIL} value={mailCount ?? COUNT_UNKNOWN} />
      {enabled === true && <Counter label={COUNTER_UNREAD} value={unread} />}
      {approvalsCount !== null && <Counter label={COUNTER_APPROVALS} value={approvalsCount} />}
    </div>
  );
}
