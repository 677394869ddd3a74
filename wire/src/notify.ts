// The notification service: its token from /api/notify/token, then its REST
// side under /notify/v1 and its live socket. Its members are snake_case,
// except the token's.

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
