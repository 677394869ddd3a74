import type * as wire from "@velto/wire";

// Velto Agent records as the view reads them: wider than the service writes
// them (@velto/wire), so that text ids, missing versions and times, and
// origins or statuses this page does not know still show.

export type AgentId = number | string;

export interface AgentDevice extends Omit<wire.OsDevice, "id" | "osName" | "lastAgentSeenAt"> {
  id: AgentId;
  osName?: string | null;
  lastAgentSeenAt?: string | null;
}

export interface InstallActivity extends Pick<wire.InstallActivity, "packageName" | "deviceName"> {
  id: AgentId;
  version?: string | null;
  origin: string;
  status: string;
  completedAt?: string | null;
  requestedAt?: string | null;
}

/** Reply of GET /velto-os/status. */
export interface OsStatus extends Omit<wire.OsStatus, "devices" | "recentActivity"> {
  devices: AgentDevice[];
  recentActivity: InstallActivity[];
}

export interface StoreApp extends Omit<wire.StoreApp, "id" | "sizeBytes"> {
  id: AgentId;
  sizeBytes?: number | null;
}
