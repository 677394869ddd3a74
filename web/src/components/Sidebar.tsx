import { asText } from "../lib/serviceText";
import type { Me } from "../lib/types";
import { Avatar } from "./Avatar";
import { NAV_ITEMS, type SectionKey } from "./navItems";

export interface SidebarProps {
  active: SectionKey;
  onSelect: (section: SectionKey) => void;
  me: Me;
  onLogout: () => void;
  onOpenDownloads: () => void;
  downloadsActiveCount: number;
  notificationsUnread: number;
}

export function unreadBadgeText(unread: number): string | null {
  if (unread <= 0) return null;
  return unread > 99 ? "99+" : String(unread);
}

export function Sidebar({
  active,
  onSelect,
  me,
  onLogout,
  onOpenDownloads,
  downloadsActiveCount,
  notificationsUnread,
}: SidebarProps) {
  const unreadText = unreadBadgeText(notificationsUnread);
  const address = asText(me.current?.eveltoAddress);

  return (
    <aside className="sidebar glass">
      <div className="sidebar-brand">
        <div className="sidebar-logo">V</div>
        <div>
          <div className="sidebar-brand-title">Velto Panel</div>
          {/* An English word: keep its plain capital I when the style upper-cases it. */}
          <div className="sidebar-brand-sub" lang="en">
            Blueprint
          </div>
        </div>
      </div>

      <nav className="sidebar-nav">
        {NAV_ITEMS.map((item) => (
          <button
            key={item.key}
            type="button"
            className={item.key === active ? "sidebar-nav-item active" : "sidebar-nav-item"}
            aria-current={item.key === active ? "page" : undefined}
            onClick={() => onSelect(item.key)}
          >
            <span className="sidebar-nav-icon" aria-hidden="true">
              {item.icon}
            </span>
            <span className="sidebar-nav-text">
              <span className="sidebar-nav-label">
                {item.label}
                {item.key === "notifications" && unreadText !== null && (
                  <span className="badge danger">{unreadText}</span>
                )}
              </span>
              <span className="sidebar-nav-hint">{item.hint}</span>
            </span>
          </button>
        ))}
      </nav>

      <div className="sidebar-footer">
        <button type="button" className="button-ghost sidebar-logout" onClick={onOpenDownloads}>
          İndirilenler
          {downloadsActiveCount > 0 && <span className="badge">{downloadsActiveCount}</span>}
        </button>
        <div className="sidebar-user">
          <Avatar avatarUrl={me.current?.avatarUrl} address={address} size={36} className="sidebar-avatar" />
          <div className="sidebar-user-info">
            <div className="sidebar-user-name" title={address}>
              {address}
            </div>
            <div className="sidebar-user-device">{asText(me.device?.deviceName)}</div>
          </div>
        </div>
        <button type="button" className="button-ghost sidebar-logout" onClick={onLogout}>
          Çıkış Yap
        </button>
      </div>
    </aside>
  );
}
