import type * as wire from "@velto/wire";

/** A VeltoOS device of an account, as its Velto Agent knows it. */
export interface OsDevice {
  id: number;
  accountAddress: string;
  deviceName: string;
  osName: string;
  agentPaired: boolean;
  lastAgentSeenAt: string | null;
}

/** A crash or hang a VeltoOS device reported, with its log. */
export interface CrashReport {
  id: number;
  accountAddress: string;
  title: string;
  /** "watchdog", "panic", "exception", or another kind the device names. */
  kind: string;
  deviceName: string;
  version: string;
  createdAt: string;
  cpu: string | null;
  log: string;
}

/** A classroom board running the education edition of VeltoOS. */
export interface EducationBoard {
  id: number;
  accountAddress: string;
  sinif: string;
  kurumKodu: string;
  locked: boolean;
  deviceName: string;
  lastSeenAt: string;
  /** The education-mode password; null until the board has set one. */
  password: string | null;
}

/** A token issued for pairing one device's agent; it pairs once. */
export interface AgentToken {
  token: string;
  accountAddress: string;
  deviceId: number;
  issuedAt: string;
  usedAt: string | null;
}

export type StoreApp = wire.StoreApp;

export type InstallOrigin = wire.InstallOrigin;
export type InstallStatus = wire.InstallStatus;

/** An installation: queued from the panel, or reported by a device's agent; kept with its account. */
export interface InstallActivity extends wire.InstallActivity {
  accountAddress: string;
}

export function crashReportSummary(r: CrashReport): wire.CrashReportSummary {
  return {
    id: r.id,
    title: r.title,
    kind: r.kind,
    deviceName: r.deviceName,
    version: r.version,
    createdAt: r.createdAt,
    ...(r.cpu === null ? {} : { cpu: r.cpu }),
  };
}

export function crashReportDetail(r: CrashReport): wire.CrashReportDetail {
  return { ...crashReportSummary(r), log: r.log };
}

export function boardView(b: EducationBoard): wire.EducationBoard {
  return {
    id: b.id,
    sinif: b.sinif,
    kurumKodu: b.kurumKodu,
    locked: b.locked,
    deviceName: b.deviceName,
    lastSeenAt: b.lastSeenAt,
    password: b.password,
  };
}

export function osDeviceView(d: OsDevice): wire.OsDevice {
  return {
    id: d.id,
    deviceName: d.deviceName,
    osName: d.osName,
    agentPaired: d.agentPaired,
    lastAgentSeenAt: d.lastAgentSeenAt,
  };
}

export function storeAppView(a: StoreApp): wire.StoreApp {
  return {
    id: a.id,
    packageName: a.packageName,
    description: a.description,
    version: a.version,
    architecture: a.architecture,
    sizeBytes: a.sizeBytes,
  };
}

export function activityView(a: InstallActivity): wire.InstallActivity {
  return {
    id: a.id,
    packageName: a.packageName,
    version: a.version,
    deviceId: a.deviceId,
    deviceName: a.deviceName,
    origin: a.origin,
    status: a.status,
    requestedAt: a.requestedAt,
    completedAt: a.completedAt,
  };
}
