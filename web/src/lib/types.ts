// Records shared by several screens, as the back end and the Velto service send them.
import type * as wire from "@velto/wire";

// The shared types in @velto/wire say what the service writes. The page reads
// some members more widely on purpose: a member left out, or a number where
// text is written, must still show rather than blank a screen.

export type LinkedIdentity = wire.LinkedIdentity;

export interface StudentProfile extends Omit<wire.StudentProfile, "gradeLevel"> {
  /** The service writes text ("11. Sınıf"); a bare number (11) is shown as well. */
  gradeLevel: string | number;
}

/** The signed-in profile that GET /auth/me answers (taken as sent, not validated). */
export interface Me extends Omit<wire.Me, "current" | "studentProfile"> {
  current: Omit<wire.Me["current"], "avatarUrl"> & { avatarUrl?: string | null };
  studentProfile?: StudentProfile | null;
}

/** Ids come as the service sends them and are compared by strict equality. */
export type MailId = string | number;

/** Received folders share the paths under "/mail/inbox"; SENT has paths of its own. */
export type ReceivedFolder = wire.ReceivedFolder;

export type MailFolder = ReceivedFolder | "SENT";

export type DeviceId = number | string;

/** The two kinds of request an approval device decides on, and its two answers. */
export type ApprovalKind = "password-reset" | "login";
export type ApprovalDecision = "approve" | "deny";

/** The service's notification id: unique, and greater for newer notifications. */
export type NotificationId = string | number;

/** A notification of the notification service (snake_case, as it sends them), whatever its id's type. */
export interface NotificationItem extends Omit<wire.Notification, "id"> {
  id: NotificationId;
}

export type DownloadStatus = "DOWNLOADING" | "PAUSED" | "COMPLETED" | "CANCELLED" | "FAILED";

/** A download record as the back end keeps and emits it. */
export interface DownloadInfo {
  id: string;
  filename: string;
  save_path: string;
  total_bytes: number | null;
  downloaded_bytes: number;
  status: DownloadStatus;
  error: string | null;
}

/** Reply of `system_status`. */
export interface SystemStatus {
  wifi_connected: boolean;
  wifi_name: string | null;
  battery_percent: number | null;
  battery_charging: boolean | null;
  has_battery: boolean;
}

/** Reply of `network_probe`. */
export interface NetworkProbeResult {
  api_online: boolean;
  api_latency_ms: number;
  download_mbps: number;
  checked_at_ms: number;
}

/** Arguments of `mail_send`. */
export interface MailSendRequest {
  toEveltoAddresses: string[];
  subject: string;
  body: string;
  attachmentPaths: string[];
}

/** Reply of `mail_send`: the service's answer, passed on by the back end as it came. */
export type MailSendResult = wire.MailSendReply;
