import { useEffect, useState } from "react";
import { systemStatus } from "../lib/bridge";
import type { SystemStatus } from "../lib/types";
import { CLOCK_INTERVAL_MS, DOCK_STATUS_INTERVAL_MS, dockDateText } from "./ribbonItems";

const TIME_FORMAT = new Intl.DateTimeFormat("tr-TR", { hour: "2-digit", minute: "2-digit", second: "2-digit" });

function wifiText(status: SystemStatus | null): string {
  if (status?.wifi_connected !== true) return "Bağlı değil";
  return `📶 ${status.wifi_name ?? "Bağlı"}`;
}

function batteryText(status: SystemStatus): string {
  const icon = status.battery_charging === true ? "🔌" : "🔋";
  return `${icon} ${status.battery_percent ?? "—"}%`;
}

/**
 * Date and clock, with the bar's one per-second timer: only this component
 * renders each second, and the date's text node is touched only when the day
 * changes. The clock's fixed, contained box (dockbar.css) keeps that second's
 * layout and repaint inside it.
 */
function DockClock() {
  const [now, setNow] = useState(() => new Date());

  useEffect(() => {
    const clock = setInterval(() => setNow(new Date()), CLOCK_INTERVAL_MS);
    return () => clearInterval(clock);
  }, []);

  return (
    <>
      <span className="dockbar-item muted">{dockDateText(now)}</span>
      <span className="dockbar-item dockbar-clock">{TIME_FORMAT.format(now)}</span>
    </>
  );
}

/** The system-style bar of the pinned strip window: brand, Wi-Fi, battery, date and clock. */
export function DockBar({ onClose }: { onClose: () => void }) {
  const [status, setStatus] = useState<SystemStatus | null>(null);

  useEffect(() => {
    let mounted = true;
    const query = () => {
      // A failed query keeps the last status.
      systemStatus().then(
        (next) => {
          if (mounted) setStatus(next);
        },
        () => undefined,
      );
    };
    query();
    const poll = setInterval(query, DOCK_STATUS_INTERVAL_MS);
    return () => {
      mounted = false;
      clearInterval(poll);
    };
  }, []);

  const wifiOn = status?.wifi_connected === true;
  return (
    <div className="dockbar" data-velto-drag-region="">
      <div className="dockbar-brand">
        <span className="dockbar-brand-dot" />
        Velto
      </div>
      <div className="dockbar-spacer" />
      <div className="dockbar-items">
        <span className={wifiOn ? "dockbar-item" : "dockbar-item muted"}>{wifiText(status)}</span>
        {status?.has_battery === true && <span className="dockbar-item">{batteryText(status)}</span>}
        <DockClock />
      </div>
      <button type="button" className="ribbon-close" title="Sabitlemeyi kaldır" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
