import type { SectionKey } from "../components/navItems";
import type { NotificationItem } from "../lib/types";

export interface NotificationRoute {
  /** The section to switch to; null keeps whatever section shows now. */
  section: SectionKey | null;
  focusMessageId: string | null;
}

/** Where an opened notification leads: its mail message, the devices for security, else stay. */
export function routeForNotification(item: NotificationItem): NotificationRoute {
  if (item.application_id === "velto_mail" && item.resource_type === "message" && item.resource_id) {
    return { section: "mail", focusMessageId: item.resource_id };
  }
  if (item.category === "security") return { section: "devices", focusMessageId: null };
  return { section: null, focusMessageId: null };
}

/** Tells the store the notification was opened, then routes; a failed open still routes. */
export async function openAndRoute(
  item: NotificationItem,
  open: (item: NotificationItem) => Promise<void>,
): Promise<NotificationRoute> {
  try {
    await open(item);
  } catch {
    // Routing matters more than the read mark; the store keeps its own state.
  }
  return routeForNotification(item);
}
