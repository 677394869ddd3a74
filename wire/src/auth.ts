// Velto ID under /api: sign-in, the profile, the account's devices and the
// requests its approval device decides.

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
