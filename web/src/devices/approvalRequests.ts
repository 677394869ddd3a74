import type * as wire from "@velto/wire";
import { PENDING_LOGINS_PATH, PENDING_RESETS_PATH } from "../lib/apiPaths";
import { apiGet } from "../lib/bridge";
import type { ApprovalKind } from "../lib/types";

export const APPROVALS_SIGNAL_TOPICS: readonly string[] = ["velto_id.approvals"];

export type { ApprovalDecision, ApprovalKind } from "../lib/types";

/** A pending request as the service lists it (any id type; the IP may be left out), tagged with the list it came from. */
export interface ApprovalRequest extends Pick<wire.PendingRequest, "id" | "requestingDeviceName" | "createdAt"> {
  requestingIp?: string | null;
  kind: ApprovalKind;
}

/**
 * The answers of both pending lists (password resets, then sign-ins),
 * requested at once. A list whose request fails answers as an empty list.
 */
export function fetchPendingLists(): Promise<[unknown, unknown]> {
  return Promise.all([apiGet(PENDING_RESETS_PATH).catch(() => []), apiGet(PENDING_LOGINS_PATH).catch(() => [])]);
}
