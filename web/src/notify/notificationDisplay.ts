import { asText } from "../lib/serviceText";
import type { NotificationItem } from "../lib/types";

export function isSecurityItem(item: NotificationItem): boolean {
  return item.category === "security";
}

/** The row's glyph, by the first rule that matches. */
export function notificationIcon(item: NotificationItem): string {
  if (item.application_id === "velto_mail") return "✉";
  if (item.resource_type === "login_approval" || item.resource_type === "password_reset") return "⚑";
  if (isSecurityItem(item)) return "◎";
  return "●";
}

const TIME_FORMAT = new Intl.DateTimeFormat("tr-TR", { dateStyle: "short", timeStyle: "short" });

/** `created_at` as a short Turkish date and time; a text that is not a date is shown unchanged. */
export function formatNotificationTime(createdAt: unknown): string {
  const text = asText(createdAt);
  const date = typeof createdAt === "string" ? new Date(createdAt) : null;
  return date && !Number.isNaN(date.getTime()) ? TIME_FORMAT.format(date) : text;
}
