import { randomBytes } from "node:crypto";
import type * as wire from "@velto/wire";
import type { Account, AvatarPicture, Device, LoginApproval, PasswordReset, Session } from "./auth-records.js";
import type { PasswordHash } from "./passwords.js";
import { newApprovalId, newFallbackCode, newSecretToken } from "./tokens.js";

export type Clock = () => number;

/** Consecutive failed passwords that lock an account, and for how long. */
export const LOCK_THRESHOLD = 5;
export const LOCK_DURATION_MS = 5 * 60 * 1000;
/** How long an approval request waits for the approval device. */
export const APPROVAL_TTL_MS = 5 * 60 * 1000;
/** Decided or expired requests stay answerable this long, so late polls still get their outcome. */
export const APPROVAL_RETENTION_MS = 10 * 60 * 1000;
/** A password reset waits a day for the approval device. */
export const PASSWORD_RESET_TTL_MS = 24 * 60 * 60 * 1000;

interface LockState {
  failures: number;
  lockedUntilMs: number;
}

export interface SessionView {
  session: Session;
  account: Account;
  device: Device;
}

/** Accounts, their devices and sessions, pending sign-in approvals and lockouts. */
export class AuthState {
  private readonly accounts = new Map<string, Account>();
  private readonly devices = new Map<number, Device>();
  private readonly sessions = new Map<string, Session>();
  private readonly approvals = new Map<string, LoginApproval>();
  private readonly locks = new Map<string, LockState>();
  private readonly resets = new Map<number, PasswordReset>();
  private readonly avatars = new Map<string, AvatarPicture>();
  private nextDeviceId = 1;
  private nextResetId = 1;

  constructor(private readonly clock: Clock = Date.now) {}

  private nowIso(): string {
    return new Date(this.clock()).toISOString();
  }

  // ---- accounts -------------------------------------------------------------

  addAccount(account: Account): void {
    this.accounts.set(account.eveltoAddress.toLowerCase(), account);
  }

  account(address: string): Account | undefined {
    return this.accounts.get(address.toLowerCase());
  }

  /** An identifier is a Velto address or a user name, case-insensitive. */
  findAccount(identifier: string): Account | undefined {
    const key = identifier.trim().toLowerCase();
    if (key === "") return undefined;
    const byAddress = this.accounts.get(key);
    if (byAddress) return byAddress;
    for (const account of this.accounts.values()) if (account.username === key) return account;
    return undefined;
  }

  // ---- lockout --------------------------------------------------------------

  isLocked(address: string): boolean {
    const lock = this.locks.get(address);
    return lock !== undefined && lock.lockedUntilMs > this.clock();
  }

  /** Counts a wrong password; answers true when this failure locked the account. */
  recordFailure(address: string): boolean {
    const lock = this.locks.get(address) ?? { failures: 0, lockedUntilMs: 0 };
    lock.failures += 1;
    this.locks.set(address, lock);
    if (lock.failures < LOCK_THRESHOLD) return false;
    lock.failures = 0;
    lock.lockedUntilMs = this.clock() + LOCK_DURATION_MS;
    return true;
  }

  recordSuccess(address: string): void {
    this.locks.delete(address);
  }

  // ---- devices --------------------------------------------------------------

  addDevice(fields: Omit<Device, "id" | "token">): Device {
    const device: Device = { ...fields, id: this.nextDeviceId++, token: newSecretToken() };
    this.devices.set(device.id, device);
    return device;
  }

  /** Registers a device that just signed in; it never takes the approval role by itself. */
  registerDevice(accountAddress: string, deviceName: string, ip: string | null): Device {
    const now = this.nowIso();
    return this.addDevice({
      accountAddress,
      deviceName,
      isApprovalDevice: false,
      createdAt: now,
      lastSeenAt: now,
      lastSeenIp: ip,
    });
  }

  /** The account's device that carries this cookie token, if any. */
  deviceByToken(accountAddress: string, token: string | undefined): Device | undefined {
    if (!token) return undefined;
    for (const device of this.devices.values()) {
      if (device.token === token && device.accountAddress === accountAddress) return device;
    }
    return undefined;
  }

  devicesOf(accountAddress: string): Device[] {
    return [...this.devices.values()].filter((d) => d.accountAddress === accountAddress);
  }

  /** New devices need approval exactly when the account has a device that can approve them. */
  requiresApproval(accountAddress: string): boolean {
    return this.devicesOf(accountAddress).some((d) => d.isApprovalDevice);
  }

  touchDevice(device: Device, ip: string | null): void {
    device.lastSeenAt = this.nowIso();
    if (ip) device.lastSeenIp = ip;
  }

  // ---- sessions -------------------------------------------------------------

  createSession(accountAddress: string, deviceId: number): Session {
    const session: Session = { token: newSecretToken(), accountAddress, deviceId, createdAt: this.nowIso() };
    this.sessions.set(session.token, session);
    return session;
  }

  /** Resolves a session cookie; a session whose account or device is gone is dead. */
  session(token: string | undefined): SessionView | undefined {
    if (!token) return undefined;
    const session = this.sessions.get(token);
    if (!session) return undefined;
    const account = this.account(session.accountAddress);
    const device = this.devices.get(session.deviceId);
    if (!account || !device || device.accountAddress !== account.eveltoAddress) {
      this.sessions.delete(token);
      return undefined;
    }
    return { session, account, device };
  }

  endSession(token: string): boolean {
    return this.sessions.delete(token);
  }

  /** Ends every session of an account; answers how many ended. */
  endSessionsOf(accountAddress: string): number {
    let ended = 0;
    for (const [token, session] of this.sessions) {
      if (session.accountAddress === accountAddress) {
        this.sessions.delete(token);
        ended++;
      }
    }
    return ended;
  }

  me(view: SessionView): wire.Me {
    const { account, device } = view;
    return {
      current: {
        eveltoAddress: account.eveltoAddress,
        eKimlik: account.eKimlik,
        accountType: account.accountType,
        locale: account.locale,
        createdAt: account.createdAt,
        avatarUrl: account.avatarUrl,
      },
      device: { deviceName: device.deviceName, isApprovalDevice: device.isApprovalDevice },
      linkedIdentities: account.linkedIdentities.map((l) => ({ ...l })),
      studentProfile: account.studentProfile ? { ...account.studentProfile } : null,
    };
  }

  /** Removes the account with everything that hangs on it here: devices, sessions, requests, picture. */
  deleteAccount(accountAddress: string): void {
    this.accounts.delete(accountAddress);
    for (const device of this.devicesOf(accountAddress)) this.devices.delete(device.id);
    this.endSessionsOf(accountAddress);
    for (const [id, a] of this.approvals) if (a.accountAddress === accountAddress) this.approvals.delete(id);
    for (const [id, r] of this.resets) if (r.accountAddress === accountAddress) this.resets.delete(id);
    this.avatars.delete(accountAddress);
    this.locks.delete(accountAddress);
  }

  /** Sets a new password and ends every other session of the account; answers how many ended. */
  changePassword(view: SessionView, passwordHash: PasswordHash): number {
    view.account.passwordHash = passwordHash;
    let ended = 0;
    for (const [token, session] of this.sessions) {
      if (session.accountAddress === view.account.eveltoAddress && token !== view.session.token) {
        this.sessions.delete(token);
        ended++;
      }
    }
    return ended;
  }

  // ---- profile picture ------------------------------------------------------
  avatar(accountAddress: string): AvatarPicture | undefined {
    return this.avatars.get(accountAddress);
  }

  /**
   * Stores a new picture under a new URL: the app caches pictures by URL for
   * as long as its window lives, so a changed picture must not reuse one.
   */
  setAvatar(account: Account, picture: AvatarPicture): void {
    this.avatars.set(account.eveltoAddress, picture);
    account.avatarUrl = `/account/avatar?v=${randomBytes(6).toString("hex")}`;
  }

  removeAvatar(account: Account): boolean {
    const had = this.avatars.delete(account.eveltoAddress);
    account.avatarUrl = null;
    return had;
  }

  // ---- device management ----------------------------------------------------
  /** The account's device with this public id. */
  deviceOf(accountAddress: string, id: number): Device | undefined {
    const device = this.devices.get(id);
    return device?.accountAddress === accountAddress ? device : undefined;
  }

  /** Gives the device the approval role (taking it from the others: an account has one) or takes it away. */
  setApprovalDevice(device: Device, enabled: boolean): void {
    if (enabled) for (const other of this.devicesOf(device.accountAddress)) other.isApprovalDevice = false;
    device.isApprovalDevice = enabled;
  }

  /** Forgets the device and ends its sessions; its next sign-in is a new device's. */
  removeDevice(device: Device): void {
    this.devices.delete(device.id);
    for (const [token, session] of this.sessions) if (session.deviceId === device.id) this.sessions.delete(token);
  }

  // ---- password resets ------------------------------------------------------
  createPasswordReset(
    accountAddress: string,
    requestingDeviceName: string,
    requestingIp: string | null,
    createdAtMs = this.clock(),
  ): PasswordReset {
    const reset: PasswordReset = {
      id: this.nextResetId++,
      accountAddress,
      requestingDeviceName,
      requestingIp,
      createdAt: new Date(createdAtMs).toISOString(),
      expiresAtMs: createdAtMs + PASSWORD_RESET_TTL_MS,
      status: "PENDING",
    };
    this.resets.set(reset.id, reset);
    return reset;
  }

  /** The account's reset request with this id, an overdue pending one turned into EXPIRED. */
  passwordReset(accountAddress: string, id: number): PasswordReset | undefined {
    const reset = this.resets.get(id);
    if (!reset || reset.accountAddress !== accountAddress) return undefined;
    if (reset.status === "PENDING" && reset.expiresAtMs <= this.clock()) reset.status = "EXPIRED";
    return reset;
  }

  /** Pending reset requests of the account, oldest first. */
  pendingPasswordResets(accountAddress: string): PasswordReset[] {
    return [...this.resets.keys()]
      .map((id) => this.passwordReset(accountAddress, id))
      .filter((r): r is PasswordReset => r !== undefined && r.status === "PENDING");
  }

  // ---- sign-in approvals ----------------------------------------------------

  createApproval(accountAddress: string, requestingDeviceName: string, requestingIp: string | null): LoginApproval {
    this.purgeApprovals();
    const approval: LoginApproval = {
      id: newApprovalId(),
      accountAddress,
      requestingDeviceName,
      requestingIp,
      fallbackCode: newFallbackCode(),
      createdAt: this.nowIso(),
      expiresAtMs: this.clock() + APPROVAL_TTL_MS,
      status: "PENDING",
      decidedAtMs: null,
      grant: null,
    };
    this.approvals.set(approval.id, approval);
    return approval;
  }

  /** Looks an approval up, turning an overdue pending one into EXPIRED. */
  approval(id: string): LoginApproval | undefined {
    this.purgeApprovals();
    const approval = this.approvals.get(id);
    if (approval && approval.status === "PENDING" && approval.expiresAtMs <= this.clock()) {
      approval.status = "EXPIRED";
      approval.decidedAtMs = approval.expiresAtMs;
    }
    return approval;
  }

  /** Pending approvals, oldest first; of one account when an address is given. */
  pendingApprovals(accountAddress?: string): LoginApproval[] {
    return [...this.approvals.keys()]
      .map((id) => this.approval(id))
      .filter((a): a is LoginApproval => a !== undefined && a.status === "PENDING")
      .filter((a) => accountAddress === undefined || a.accountAddress === accountAddress);
  }

  /**
   * Approves, denies or expires a pending request. Answers the request, or
   * undefined when it does not exist, or the request unchanged when it was no
   * longer pending (the caller tells those apart by its status).
   */
  decideApproval(id: string, outcome: "APPROVED" | "DENIED" | "EXPIRED"): LoginApproval | undefined {
    const approval = this.approval(id);
    if (!approval || approval.status !== "PENDING") return approval;
    approval.status = outcome;
    approval.decidedAtMs = this.clock();
    return approval;
  }

  /**
   * Hands the requesting device its sign-in for an approved request: the first
   * call registers the device and opens the session, later calls give the same
   * cookies (polls overlap, and a late one must not undo the first).
   */
  collectApproval(approval: LoginApproval): { sessionToken: string; deviceToken: string } {
    if (approval.status !== "APPROVED") throw new Error("approval is not approved");
    if (approval.grant) return approval.grant;
    const device = this.registerDevice(approval.accountAddress, approval.requestingDeviceName, approval.requestingIp);
    const session = this.createSession(approval.accountAddress, device.id);
    approval.grant = { sessionToken: session.token, deviceToken: device.token };
    return approval.grant;
  }

  private purgeApprovals(): void {
    const now = this.clock();
    for (const [id, approval] of this.approvals) {
      const endedAt = Math.max(approval.decidedAtMs ?? 0, approval.expiresAtMs);
      if (endedAt + APPROVAL_RETENTION_MS <= now) this.approvals.delete(id);
    }
  }
}
