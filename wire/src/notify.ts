// The notification service: its token from /api/notify/token, then its REST
// side under /notify/v1 and its live socket. Its members are snake_case,
// except the token's.

import { Type, type Static } from "@sinclair/typebox";

/** Text with something besides white space in it. */
const Filled = Type.String({ pattern: "\\S" });

/**
 * POST /notify/v1/notifications/delete: at most 100 ids, each a positive
 * integer or its decimal text (the service checks the count, then the ids).
 */
export const NotificationDeleteBody = Type.Object({ ids: Type.Array(Type.Unknown()) });
export type NotificationDeleteBody = Static<typeof NotificationDeleteBody>;

/** POST /notify/v1/devices/register; a name that is not text, or blank, is read as none. */
export const NotifyDeviceBody = Type.Object({
  installation_id: Filled,
  platform: Filled,
  name: Type.Optional(Type.Unknown()),
});
export type NotifyDeviceBody = Static<typeof NotifyDeviceBody>;

/** POST /api/notify/token (cookie session): the bearer token and where the live socket is. */
export interface NotifyTokenReply {
  accessToken: string;
  /** Unix time in seconds. */
  expiresAt: number;
  wsUrl: string;
  device: { installationId: string; name: string };
}

/** A notification; ids are unique and greater for newer ones. */
export interface Notification {
  id: number;
  title: string;
  body: string;
  created_at: string;
  read_at: string | null;
  archived_at: string | null;
  category: string;
  application_id: string;
  resource_type: string | null;
  resource_id: string | null;
  event_type: string;
}
