import type { ApprovalDecision, ApprovalKind, DeviceId, MailFolder, MailId, ReceivedFolder } from "./types";

// Every path of the Velto service that the page asks for through the api_*
// commands (the back end puts the service's base in front). The notification
// service's own paths under /v1/ stay with its client.

export const ME_PATH = "/auth/me";
export const LOGIN_PATH = "/auth/login";
export const NEW_DEVICE_LOGIN_PATH = "/auth/login/new-device";
export const LOGOUT_PATH = "/auth/logout";
export const loginApprovalPath = (approvalId: string): string =>
  `/auth/login/approval/${encodeURIComponent(approvalId)}`;

export const PENDING_RESETS_PATH = "/auth/password-reset/pending";
export const PENDING_LOGINS_PATH = "/auth/login/approval/pending";
const APPROVAL_PREFIX: Record<ApprovalKind, string> = {
  "password-reset": "/auth/password-reset",
  login: "/auth/login/approval",
};
export const decisionPath = (
  request: { kind: ApprovalKind; id: number | string },
  decision: ApprovalDecision,
): string => `${APPROVAL_PREFIX[request.kind]}/${request.id}/${decision}`;

export const ACCOUNT_PATH = "/account";
export const PASSWORD_PATH = "/account/password";
export const AVATAR_PATH = "/account/avatar";

export const LEGAL_PATHS = { kvkk: "/legal/kvkk", aydinlatma: "/legal/aydinlatma" } as const;

export const NOTIFY_TOKEN_PATH = "/notify/token";

export const DEVICES_PATH = "/devices";
export const devicePath = (id: DeviceId): string => `/devices/${id}`;
export const approvalRolePath = (id: DeviceId): string => `/devices/${id}/approval-device`;

export const CRASH_REPORTS_PATH = "/velto-os/crash-reports";
export const crashReportPath = (id: number | string): string => `${CRASH_REPORTS_PATH}/${id}`;
export const BOARDS_PATH = "/velto-os/education/boards";

export const STATUS_PATH = "/velto-os/status";
export const STORE_APPS_PATH = "/store/apps";
export const AGENT_TOKEN_PATH = "/velto-os/agent-token";
export const STORE_INSTALL_PATH = "/store/install";

export const UNREAD_COUNT_PATH = "/mail/inbox/unread-count";
export const BLOCKED_PATH = "/mail/blocked";

/** Received folders take a form-encoded query (a space is "+"). */
function receivedListPath(folder: ReceivedFolder, search: string, favoritesOnly: boolean): string {
  const query = new URLSearchParams({ folder });
  const q = search.trim();
  if (q !== "") query.append("q", q);
  if (favoritesOnly) query.append("favorites", "true");
  return `/mail/inbox?${query.toString()}`;
}

/** The sent list takes the search percent-encoded (a space is "%20") and no favourites filter. */
function sentListPath(search: string): string {
  const q = search.trim();
  return q === "" ? "/mail/sent" : `/mail/sent?q=${encodeURIComponent(q)}`;
}

export function listPath(folder: MailFolder, search: string, favoritesOnly: boolean): string {
  return folder === "SENT" ? sentListPath(search) : receivedListPath(folder, search, favoritesOnly);
}

/** A message's own path: opening, flags, moves and deletion. */
export function messagePath(folder: MailFolder, id: MailId): string {
  return folder === "SENT" ? `/mail/sent/${id}` : `/mail/inbox/${id}`;
}

export const emptyFolderPath = (folder: ReceivedFolder): string => `/mail/inbox/empty/${folder}`;
export const unblockPath = (id: MailId): string => `/mail/blocked/${id}`;
export const attachmentPath = (id: MailId): string => `/mail/attachments/${id}`;
