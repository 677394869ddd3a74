// Velto ID under /api: sign-in, the profile, the account's devices and the
// requests its approval device decides.

import { Type, type Static } from "@sinclair/typebox";

/** Any text; the service answers a name it cannot use with a default one. */
const ClientName = Type.Optional(Type.Unknown());

/** POST /auth/login: the address or user name and the password. */
export const LoginBody = Type.Object({ eveltoAddress: Type.String(), password: Type.String(), clientName: ClientName });
export type LoginBody = Static<typeof LoginBody>;

/** POST /auth/login/new-device: as LoginBody, the address or user name named `identifier`. */
export const NewDeviceLoginBody = Type.Object({
  identifier: Type.String(),
  password: Type.String(),
  clientName: ClientName,
});
export type NewDeviceLoginBody = Static<typeof NewDeviceLoginBody>;

/** PATCH /devices/:id; the name is trimmed, must not be blank and has at most 80 characters. */
export const DeviceRenameBody = Type.Object({ deviceName: Type.String() });
export type DeviceRenameBody = Static<typeof DeviceRenameBody>;

/** PATCH /devices/:id/approval-device. */
export const ApprovalDeviceBody = Type.Object({ enabled: Type.Boolean() });
export type ApprovalDeviceBody = Static<typeof ApprovalDeviceBody>;

/** PATCH /account/password; the new one needs at least 8 characters. */
export const PasswordChangeBody = Type.Object({
  currentPassword: Type.String({ minLength: 1 }),
  newPassword: Type.String({ minLength: 1 }),
});
export type PasswordChangeBody = Static<typeof PasswordChangeBody>;

/** DELETE /account. */
export const AccountDeleteBody = Type.Object({ password: Type.String({ minLength: 1 }) });
export type AccountDeleteBody = Static<typeof AccountDeleteBody>;

export interface LinkedIdentity {
  eveltoAddress: string;
  accountType: string;
  eKimlik: string;
}

export interface StudentProfile {
  schoolName: string;
  gradeLevel: string;
}

/** GET /auth/me: the signed-in profile. */
export interface Me {
  current: {
    eveltoAddress: string;
    eKimlik: string;
    accountType: string;
    locale: string;
    createdAt: string;
    avatarUrl: string | null;
  };
  device: {
    deviceName: string;
    isApprovalDevice: boolean;
  };
  linkedIdentities: LinkedIdentity[];
  studentProfile: StudentProfile | null;
}

/** POST /auth/login/new-device when the account's approval device has to decide. */
export interface PendingApproval {
  status: "PENDING_APPROVAL";
  approvalId: string;
  fallbackCode: string;
  expiresAt: string;
}

/** One entry of GET /devices (and the answer of changing one). */
export interface Device {
  id: number;
  deviceName: string;
  isCurrentDevice: boolean;
  isApprovalDevice: boolean;
  createdAt: string;
  lastSeenAt: string;
  lastSeenIp: string | null;
}

/**
 * One entry of GET /auth/login/approval/pending (a sign-in; its id is text) or
 * GET /auth/password-reset/pending (a password reset; its id is a number).
 */
export interface PendingRequest {
  id: string | number;
  requestingDeviceName: string;
  requestingIp: string | null;
  createdAt: string;
  expiresAt: string;
}
