export type DeviceId = number | string;

/** One device signed in to the account, as GET /devices lists it. */
export interface Device {
  id: DeviceId;
  deviceName: string;
  isCurrentDevice: boolean;
  isApprovalDevice: boolean;
  lastSeenAt: string;
  lastSeenIp?: string | null;
}

export const DEVICES_PATH = "/devices";
export const devicePath = (id: DeviceId): string => `/devices/${id}`;
export const approvalRolePath = (id: DeviceId): string => `/devices/${id}/approval-device`;
