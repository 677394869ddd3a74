import type { LinkedIdentity, StudentProfile } from "@velto/wire";
import type { PasswordHash } from "./passwords.js";

export interface Account {
  /** Canonical (lower-case) Velto address; the account's key. */
  eveltoAddress: string;
  /** Lower-case user name, the other way to sign in. */
  username: string;
  displayName: string;
  passwordHash: PasswordHash;
  eKimlik: string;
  accountType: string;
  locale: string;
  createdAt: string;
  avatarUrl: string | null;
  linkedIdentities: LinkedIdentity[];
  studentProfile: StudentProfile | null;
}

export interface Device {
  /** Public id, used in device paths. */
  id: number;
  /** Secret value of the velto_device cookie. */
  token: string;
  accountAddress: string;
  deviceName: string;
  isApprovalDevice: boolean;
  createdAt: string;
  lastSeenAt: string;
  lastSeenIp: string | null;
}

export interface Session {
  token: string;
  accountAddress: string;
  deviceId: number;
  createdAt: string;
}

export type ApprovalStatus = "PENDING" | "APPROVED" | "DENIED" | "EXPIRED";

/** A sign-in from an unknown device, waiting for the account's approval device. */
export interface LoginApproval {
  id: string;
  accountAddress: string;
  requestingDeviceName: string;
  requestingIp: string | null;
  fallbackCode: string;
  createdAt: string;
  /** Epoch milliseconds. */
  expiresAtMs: number;
  status: ApprovalStatus;
  decidedAtMs: number | null;
  /** Filled when the requesting device first collects an approved sign-in; later polls get the same. */
  grant: { sessionToken: string; deviceToken: string } | null;
}

/** A request, made on another device, to reset the account's password; the approval device decides. */
export interface PasswordReset {
  id: number;
  accountAddress: string;
  requestingDeviceName: string;
  requestingIp: string | null;
  createdAt: string;
  /** Epoch milliseconds. */
  expiresAtMs: number;
  status: ApprovalStatus;
}

/** The account's profile picture as uploaded. */
export interface AvatarPicture {
  bytes: Buffer;
  contentType: string;
}
