// Records shared by several screens, as the back end and the Velto service send them.

/** The signed-in profile that GET /auth/me answers (taken as sent, not validated). */
export interface Me {
  current: {
    eveltoAddress: string;
    eKimlik: string;
    accountType: string;
    locale: string;
    createdAt: string;
    avatarUrl?: string | null;
  };
  device: {
    deviceName: string;
    isApprovalDevice: boolean;
  };
  linkedIdentities: LinkedIdentity[];
  studentProfile?: StudentProfile | null;
}

export interface LinkedIdentity {
  eveltoAddress: string;
  accountType: string;
  eKimlik: string;
}

export interface StudentProfile {
  schoolName: string;
  gradeLevel: string | number;
}

/** The service's notification id: unique, and greater for newer notifications. */
export type NotificationId = string | number;

/** A notification of the notification service (snake_case, as it sends them). */
export interface NotificationItem {
  id: NotificationId;
  title: string;
  body: string;
  created_at: string;
  read_at: string | null;
  archived_at: string | null;
  category: string;
  application_id: string;
  resource_type: string | null;
  resource_id: string | null;
  event_type: string;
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

/** Reply of `mail_send`: recipients the service did not know, and the new message ids. */
export interface MailSendResult {
  notFound: string[];
  messageIds: string[];
}
