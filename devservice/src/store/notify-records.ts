import type * as wire from "@velto/wire";

/** One notification of one account. Ids grow with creation, across all accounts. */
export interface NotificationRecord {
  id: number;
  accountAddress: string;
  title: string;
  body: string;
  createdAt: string;
  readAt: string | null;
  archivedAt: string | null;
  /** "security" puts it under the page's security filter and routes it to the devices. */
  category: string;
  /** "velto_mail" marks mail. */
  applicationId: string;
  /** "message", "login_approval", "password_reset" are the ones the page acts on. */
  resourceType: string | null;
  resourceId: string | null;
  eventType: string;
}

/** What a producer (demo data, the demo feed, the test control) chooses for a new notification. */
export type NotificationFields = Pick<
  NotificationRecord,
  "title" | "body" | "category" | "applicationId" | "resourceType" | "resourceId" | "eventType"
>;

/** A bearer token for the notification service, handed out to a signed-in device. */
export interface NotifyToken {
  value: string;
  accountAddress: string;
  /** The signed-in device (auth slice) it was issued to. */
  deviceId: number;
  /** Whole seconds, so the expiry the client sees is exact. */
  expiresAtMs: number;
}

/** An installation registered with the notification service; its id is the live connection's device_id. */
export interface DeviceRegistration {
  id: number;
  accountAddress: string;
  installationId: string;
  platform: string;
  name: string;
  createdAt: string;
}

/** The notification as the service sends it (snake_case, like the rest of the notification service). */
export function notificationView(n: NotificationRecord): wire.Notification {
  return {
    id: n.id,
    title: n.title,
    body: n.body,
    created_at: n.createdAt,
    read_at: n.readAt,
    archived_at: n.archivedAt,
    category: n.category,
    application_id: n.applicationId,
    resource_type: n.resourceType,
    resource_id: n.resourceId,
    event_type: n.eventType,
  };
}
