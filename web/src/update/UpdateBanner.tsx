import { useEffect, useState } from "react";
import { restartApp } from "../lib/bridge";
import { startUpdateSchedule, useUpdateState } from "./updateStore";

/** Offers the restart once an update is installed; runs the update schedule while mounted. */
export function UpdateBanner() {
  const update = useUpdateState();
  const [dismissed, setDismissed] = useState(false);

  useEffect(() => startUpdateSchedule(), []);

  if (update.kind !== "ready" || dismissed) return null;
  return (
    <div className="card fade-in-up update-banner" role="status">
      <div className="update-banner-text">
        <strong>Velto Panel {update.version} hazır</strong>
        <span className="update-banner-note">Güncelleme indirildi ve kuruldu.</span>
      </div>
      <button type="button" className="button" onClick={() => void restartApp().catch(() => undefined)}>
        Yeniden başlat
      </button>
      <button type="button" className="button-ghost" onClick={() => setDismissed(true)}>
        Sonra
      </button>
    </div>
  );
}
