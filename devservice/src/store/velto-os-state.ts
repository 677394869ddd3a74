import { randomBytes } from "node:crypto";
import type { Clock } from "./auth-state.js";
import type {
  AgentToken,
  CrashReport,
  EducationBoard,
  InstallActivity,
  InstallOrigin,
  InstallStatus,
  OsDevice,
  StoreApp,
} from "./velto-os-records.js";

/** How many installations the activity list shows. */
export const ACTIVITY_LIMIT = 20;

/** The accounts' VeltoOS side: devices and their agents, crash reports, classroom boards, store installations. */
export class VeltoOsState {
  private readonly devices = new Map<number, OsDevice>();
  private readonly crashes = new Map<number, CrashReport>();
  private readonly boardList = new Map<number, EducationBoard>();
  private readonly tokens = new Map<string, AgentToken>();
  private readonly apps: StoreApp[] = [];
  private readonly activities: InstallActivity[] = [];
  private nextId = 1;

  constructor(private readonly clock: Clock = Date.now) {}

  private nowIso(): string {
    return new Date(this.clock()).toISOString();
  }

  private mine<T extends { accountAddress: string }>(map: Map<number, T>, accountAddress: string): T[] {
    return [...map.values()].filter((item) => item.accountAddress === accountAddress);
  }

  // ---- devices and agent pairing ---------------------------------------------
  addDevice(fields: Omit<OsDevice, "id">): OsDevice {
    const device = { ...fields, id: this.nextId++ };
    this.devices.set(device.id, device);
    return device;
  }

  devicesOf(accountAddress: string): OsDevice[] {
    return this.mine(this.devices, accountAddress);
  }

  device(accountAddress: string, id: number): OsDevice | undefined {
    const device = this.devices.get(id);
    return device?.accountAddress === accountAddress ? device : undefined;
  }

  /** A new pairing token for the device; earlier unused ones of that device stop working. */
  issueAgentToken(device: OsDevice): AgentToken {
    for (const [value, token] of this.tokens)
      if (token.deviceId === device.id && token.usedAt === null) this.tokens.delete(value);
    const token: AgentToken = {
      token: `vat_${randomBytes(24).toString("base64url")}`,
      accountAddress: device.accountAddress,
      deviceId: device.id,
      issuedAt: this.nowIso(),
      usedAt: null,
    };
    this.tokens.set(token.token, token);
    return token;
  }

  /** What the device's agent does with a token: pairs the device. Answers it, or undefined for an unknown or used token. */
  pairAgent(value: string): OsDevice | undefined {
    const token = this.tokens.get(value);
    const device = token && token.usedAt === null ? this.devices.get(token.deviceId) : undefined;
    if (!token || !device) return undefined;
    token.usedAt = this.nowIso();
    device.agentPaired = true;
    device.lastAgentSeenAt = token.usedAt;
    return device;
  }

  // ---- crash reports -----------------------------------------------------------
  addCrashReport(fields: Omit<CrashReport, "id">): CrashReport {
    const report = { ...fields, id: this.nextId++ };
    this.crashes.set(report.id, report);
    return report;
  }

  /** The account's reports, newest first. */
  crashReportsOf(accountAddress: string): CrashReport[] {
    return this.mine(this.crashes, accountAddress).sort(
      (a, b) => b.createdAt.localeCompare(a.createdAt) || b.id - a.id,
    );
  }

  crashReport(accountAddress: string, id: number): CrashReport | undefined {
    const report = this.crashes.get(id);
    return report?.accountAddress === accountAddress ? report : undefined;
  }

  deleteCrashReport(report: CrashReport): void {
    this.crashes.delete(report.id);
  }

  // ---- education boards ---------------------------------------------------------
  addBoard(fields: Omit<EducationBoard, "id">): EducationBoard {
    const board = { ...fields, id: this.nextId++ };
    this.boardList.set(board.id, board);
    return board;
  }

  boardsOf(accountAddress: string): EducationBoard[] {
    return this.mine(this.boardList, accountAddress);
  }

  board(accountAddress: string, id: number): EducationBoard | undefined {
    const board = this.boardList.get(id);
    return board?.accountAddress === accountAddress ? board : undefined;
  }

  // ---- store ----------------------------------------------------------------------
  addApp(fields: Omit<StoreApp, "id">): StoreApp {
    const app = { ...fields, id: this.nextId++ };
    this.apps.push(app);
    return app;
  }

  catalogue(): StoreApp[] {
    return [...this.apps];
  }

  app(packageName: string): StoreApp | undefined {
    return this.apps.find((a) => a.packageName === packageName);
  }

  addActivity(
    device: OsDevice,
    app: Pick<StoreApp, "packageName" | "version">,
    origin: InstallOrigin,
    status: InstallStatus,
    times: { requestedAt?: string; completedAt?: string | null } = {},
  ): InstallActivity {
    const activity: InstallActivity = {
      id: this.nextId++,
      accountAddress: device.accountAddress,
      packageName: app.packageName,
      version: app.version,
      deviceId: device.id,
      deviceName: device.deviceName,
      origin,
      status,
      requestedAt: times.requestedAt ?? this.nowIso(),
      completedAt: times.completedAt ?? null,
    };
    this.activities.push(activity);
    return activity;
  }

  /** Queues an installation from the store on a paired device. */
  queueInstall(device: OsDevice, app: StoreApp): InstallActivity {
    return this.addActivity(device, app, "REMOTE_INSTALL", "QUEUED");
  }

  /** The account's latest installations, newest request first. */
  recentActivity(accountAddress: string): InstallActivity[] {
    return this.activities
      .filter((a) => a.accountAddress === accountAddress)
      .sort((a, b) => b.requestedAt.localeCompare(a.requestedAt) || b.id - a.id)
      .slice(0, ACTIVITY_LIMIT);
  }
}
