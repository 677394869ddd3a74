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

