import { PENDING_LOGINS_PATH, UNREAD_COUNT_PATH } from "../lib/apiPaths";
import { announceBatch, type SystemNotice } from "./announceBatch";
import { isRecord, recordsWithIds } from "../lib/serviceText";

export const FALLBACK_POLL_INTERVAL_MS = 45000;

export const NEW_MAIL_TITLE = "Yeni Velto Mail";
export const SIGN_IN_REQUEST_TITLE = "Yeni cihazdan giriş isteği";

/** What the last successful poll of each kind saw; null until one succeeded. */
export interface PollBaselines {
  mail: number | null;
  approvals: Set<string> | null;
}

export interface PollDeps {
  apiGet: (path: string) => Promise<unknown>;
  showSystemNotification: (title: string, body: string) => void;
}

export function newMailBody(count: number): string {
  return count === 1 ? "1 yeni mesajınız var." : `${count} yeni mesajınız var.`;
}

export function signInRequestBody(deviceName: string): string {
  return `${deviceName} bu hesaba giriş yapmak istiyor.`;
}

async function pollMail(baselines: PollBaselines, deps: PollDeps, notices: SystemNotice[]): Promise<void> {
  const reply = await deps.apiGet(UNREAD_COUNT_PATH);
  const count = isRecord(reply) ? reply.count : undefined;
  if (typeof count !== "number" || !Number.isFinite(count)) return;
  if (baselines.mail !== null && count > baselines.mail) {
    notices.push({ title: NEW_MAIL_TITLE, body: newMailBody(count - baselines.mail) });
  }
  baselines.mail = count;
}

async function pollApprovals(baselines: PollBaselines, deps: PollDeps, notices: SystemNotice[]): Promise<void> {
  const reply = await deps.apiGet(PENDING_LOGINS_PATH);
  if (!Array.isArray(reply)) return;
  const requests = recordsWithIds<Record<string, unknown>>(reply);
  const previous = baselines.approvals;
  if (previous !== null) {
    for (const request of requests) {
      if (previous.has(String(request.id))) continue;
      const name = typeof request.requestingDeviceName === "string" ? request.requestingDeviceName : "";
      notices.push({ title: SIGN_IN_REQUEST_TITLE, body: signInRequestBody(name) });
    }
  }
  baselines.approvals = new Set(requests.map((r) => String(r.id)));
}

/**
 * One poll: new mail, then (on the approval device) new sign-in requests.
 * The first success of each kind only records its baseline; failures are
 * silent and leave the baseline as it was. What one poll found is announced
 * at its end as one batch, so a pile of requests cannot flood the desktop.
 */
export async function runFallbackPoll(
  baselines: PollBaselines,
  isApprovalDevice: boolean,
  deps: PollDeps,
): Promise<void> {
  const notices: SystemNotice[] = [];
  try {
    await pollMail(baselines, deps, notices);
  } catch {
    // The next poll tries again.
  }
  if (isApprovalDevice) {
    try {
      await pollApprovals(baselines, deps, notices);
    } catch {
      // The next poll tries again.
    }
  }
  announceBatch(notices, deps.showSystemNotification);
}
