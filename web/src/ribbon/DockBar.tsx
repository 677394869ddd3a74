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

/** The system-style bar of the pinned strip window: brand, Wi-Fi, battery, date and clock. */
export function DockBar({ onClose }: { onClose: () => void }) {
  const [now, setNow] = useState(() => new Date());
  const [status, setStatus] = useState<SystemStatus | null>(null);

  useEffect(() => {
    const clock = setInterval(() => setNow(new Date()), CLOCK_INTERVAL_MS);
    return () => clearInterval(clock);
  }, []);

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
        <span className="dockbar-item muted">{dockDateText(now)}</span>
        <span className="dockbar-item">{TIME_FORMAT.format(now)}</span>
      </div>
      <button type="button" className="ribbon-close" title="Sabitlemeyi kaldır" onClick={onClose}>
        ×
      </button>
    </div>
  );
}
