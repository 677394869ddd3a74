import { useCallback, useEffect, useState } from "react";
import { decisionPath } from "../lib/apiPaths";
import { apiPost } from "../lib/bridge";
import { formatDateTime } from "../lib/dates";
import { confirmDialog } from "../lib/shell";
import type { NotificationItem } from "../lib/types";
import { useNotifySubscription } from "../notify/useNotifySubscription";
import { useSignals } from "../notify/useSignals";
import {
  APPROVALS_SIGNAL_TOPICS,
  fetchPendingLists,
  type ApprovalDecision,
  type ApprovalKind,
  type ApprovalRequest,
} from "./approvalRequests";
import {
  APPROVALS_TITLE,
  APPROVE,
  DENY,
  LOGIN_PREFIX,
  RESET_PREFIX,
  resetApprovalQuestion,
  UNKNOWN_IP,
} from "./cardTexts";
import { asText, recordsWithIds } from "../lib/serviceText";

/** The card polls by itself: a request waits for minutes, and live news may not come. */
export const APPROVALS_POLL_MS = 30000;

const isApprovalNotification = (item: NotificationItem): boolean =>
  item.resource_type === "login_approval" || item.resource_type === "password_reset";

const tagged = (answer: unknown, kind: ApprovalKind): ApprovalRequest[] =>
  recordsWithIds<Omit<ApprovalRequest, "kind">>(answer).map((item) => ({ ...item, kind }));

/**
 * Sign-ins from new devices and password resets that wait for this device,
 * the account's approval device. The devices view mounts it only there.
 */
export function PendingApprovalsCard() {
  const [requests, setRequests] = useState<ApprovalRequest[] | null>(null);
  const [busyId, setBusyId] = useState<ApprovalRequest["id"] | null>(null);

  // Loads are not coordinated: whichever answer arrives last is shown.
  const load = useCallback(async () => {
    const [resets, logins] = await fetchPendingLists();
    setRequests([...tagged(resets, "password-reset"), ...tagged(logins, "login")]);
  }, []);

  useEffect(() => {
    void load();
    const timer = setInterval(() => void load(), APPROVALS_POLL_MS);
    return () => clearInterval(timer);
  }, [load]);

  useNotifySubscription(isApprovalNotification, () => void load());
  useSignals(APPROVALS_SIGNAL_TOPICS, () => void load());

  const decide = async (request: ApprovalRequest, decision: ApprovalDecision) => {
    if (decision === "approve" && request.kind === "password-reset") {
      const yes = await confirmDialog(resetApprovalQuestion(request.requestingDeviceName)).catch(() => false);
      if (!yes) return;
    }
    setBusyId(request.id);
    try {
      await apiPost(decisionPath(request, decision));
      void load();
    } catch {
      // The row stays until the next load shows what the service holds.
    } finally {
      setBusyId(null);
    }
  };

  if (!requests || requests.length === 0) return null;

  return (
    <section className="card fade-in-up device-approvals-card">
      <h3 className="section-title">{APPROVALS_TITLE}</h3>
      {requests.map((request) => {
        const busy = busyId === request.id;
        return (
          <div key={`${request.kind}:${asText(request.id)}`} className="device-row card">
            <div className="device-info">
              <div className="device-name">
                {request.kind === "password-reset" ? RESET_PREFIX : LOGIN_PREFIX}
                {asText(request.requestingDeviceName)}
              </div>
              <div className="device-meta">
                {request.requestingIp == null ? UNKNOWN_IP : asText(request.requestingIp)} ·{" "}
                {formatDateTime(request.createdAt)}
              </div>
            </div>
            <div className="device-actions">
              <button type="button" className="button" disabled={busy} onClick={() => void decide(request, "approve")}>
                {APPROVE}
              </button>
              <button
                type="button"
                className="button-danger button"
                disabled={busy}
                onClick={() => void decide(request, "deny")}
              >
                {DENY}
              </button>
            </div>
          </div>
        );
      })}
    </section>
  );
}
