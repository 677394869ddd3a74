import type * as wire from "@velto/wire";

export type DeviceId = number | string;

/** One device signed in to the account, as GET /devices lists it (the members the view reads; any id type). */
export interface Device extends Pick<
  wire.Device,
  "deviceName" | "isCurrentDevice" | "isApprovalDevice" | "lastSeenAt"
> {
  id: DeviceId;
  lastSeenIp?: string | null;
}
