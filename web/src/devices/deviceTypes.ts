import type * as wire from "@velto/wire";

import type { DeviceId } from "../lib/types";

export type { DeviceId } from "../lib/types";

/** One device signed in to the account, as GET /devices lists it (the members the view reads; any id type). */
export interface Device extends Pick<
  wire.Device,
  "deviceName" | "isCurrentDevice" | "isApprovalDevice" | "lastSeenAt"
> {
  id: DeviceId;
  lastSeenIp?: string | null;
}
