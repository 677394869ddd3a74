// VeltoOS devices, their agents and the app store, under /api/velto-os and
// /api/store.

import { Type, type Static } from "@sinclair/typebox";

/** A device of the account: its id, or the id's decimal text. */
const DeviceRef = Type.Union([Type.Integer(), Type.String()]);

/** POST /velto-os/agent-token. */
export const AgentTokenBody = Type.Object({ deviceId: DeviceRef });
export type AgentTokenBody = Static<typeof AgentTokenBody>;

/** POST /store/install: the package goes to the device's agent. */
export const InstallBody = Type.Object({ deviceId: DeviceRef, packageName: Type.String() });
export type InstallBody = Static<typeof InstallBody>;

/** A VeltoOS device of the account, as its Velto Agent knows it. */
export interface OsDevice {
  id: number;
  deviceName: string;
  osName: string;
  agentPaired: boolean;
  lastAgentSeenAt: string | null;
}

export type InstallOrigin = "REMOTE_INSTALL" | "AGENT_REPORT";
export type InstallStatus = "QUEUED" | "SUCCESS" | "FAILED";

/** An installation: queued from the panel (POST /store/install answers it), or reported by an agent. */
export interface InstallActivity {
  id: number;
  packageName: string;
  version: string;
  deviceId: number;
  deviceName: string;
  origin: InstallOrigin;
  status: InstallStatus;
  requestedAt: string;
  completedAt: string | null;
}

/** GET /velto-os/status. */
export interface OsStatus {
  devices: OsDevice[];
  recentActivity: InstallActivity[];
}

/** One entry of GET /store/apps. */
export interface StoreApp {
  id: number;
  packageName: string;
  description: string;
  version: string;
  architecture: string;
  sizeBytes: number;
}

/** One entry of GET /velto-os/crash-reports: a crash or hang a device reported. */
export interface CrashReportSummary {
  id: number;
  title: string;
  /** "watchdog", "panic", "exception", or another kind the device names. */
  kind: string;
  deviceName: string;
  version: string;
  createdAt: string;
  /** Left out when the device did not say. */
  cpu?: string;
}

/** GET /velto-os/crash-reports/:id: the report with its log. */
export interface CrashReportDetail extends CrashReportSummary {
  log: string;
}

/** One entry of GET /velto-os/education/boards: a classroom board of the education edition. */
export interface EducationBoard {
  id: number;
  sinif: string;
  kurumKodu: string;
  locked: boolean;
  deviceName: string;
  lastSeenAt: string;
  /** The education-mode password; null until the board has set one. */
  password: string | null;
}
