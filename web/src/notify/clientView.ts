import type { NotificationItem } from "../lib/types";

export type RegistrationId = string | number;

/** Setters of the provider's rendered state. */
export interface ClientView {
  setEnabled(enabled: boolean): void;
  setConnected(connected: boolean): void;
  setItems(update: (items: NotificationItem[]) => NotificationItem[]): void;
  setUnread(update: number | ((unread: number) => number)): void;
  setNextCursor(cursor: string | null): void;
}
