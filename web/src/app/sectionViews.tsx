import type { ComponentType } from "react";
import { AgentView } from "../agent/AgentView";
import type { SectionKey } from "../components/navItems";
import { DashboardView } from "../dashboard/DashboardView";
import { DevicesView } from "../devices/DevicesView";
import type { NotificationItem } from "../lib/types";
import { MailView } from "../mail/MailView";
import { NotificationsView } from "../notify/NotificationsView";
import { SecurityView } from "../security/SecurityView";
import { SettingsView } from "../settings/SettingsView";

/** What the frame hands to the view of the current section; each view takes what it needs. */
export interface SectionViewProps {
  /** Opens a notification and routes to its screen (notifications view). */
  onOpen: (item: NotificationItem) => void;
  /** The mail message to open once the mail view shows. */
  focusMessageId: string | null;
  /** Clears the focus message once the mail view has opened it. */
  onFocusHandled: () => void;
}

/** The view of each section; a section's module registers its view here. */
export const SECTION_VIEWS: Record<SectionKey, ComponentType<SectionViewProps>> = {
  dashboard: DashboardView,
  notifications: NotificationsView,
  mail: MailView,
  devices: DevicesView,
  agent: AgentView,
  security: SecurityView,
  settings: SettingsView,
};
