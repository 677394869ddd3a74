import { apiGet } from "../lib/bridge";

export const PENDING_RESETS_PATH = "/auth/password-reset/pending";
export const PENDING_LOGINS_PATH = "/auth/login/approval/pending";
export const APPROVALS_SIGNAL_TOPICS: readonly string[] = ["velto_id.approvals"];

export type ApprovalKind = "password-reset" | "login";
export type ApprovalDecision = "approve" | "deny";

/** A pending request as the service lists it, tagged with the list it came from. */
export interface ApprovalRequest {
  id: number | string;
  requestingDeviceName: string;
  requestingIp?: string | null;
  createdAt: string;
  kind: ApprovalKind;
}

const KIND_PREFIX: Record<ApprovalKind, string> = {
  "password-reset": "/auth/password-reset",
  login: "/auth/login/approval",
};

export const decisionPath = (request: ApprovalRequest, decision: ApprovalDecision): string =>
  `${KIND_PREFIX[request.kind]}/${request.id}/${decision}`;

/**
 * The answers of both pending lists (password resets, then sign-ins),
 * requested at once. A list whose request fails answers as an empty list.
 */
export function fetchPendingLists(): Promise<[unknown, unknown]> {
  return Promise.all([apiGet(PENDING_RESETS_PATH).catch(() => []), apiGet(PENDING_LOGINS_PATH).catch(() => [])]);
}
