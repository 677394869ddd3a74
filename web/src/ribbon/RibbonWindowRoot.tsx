import { useEffect, useState } from "react";
import { ME_PATH } from "../lib/apiPaths";
import { apiGet, closeRibbonWindow } from "../lib/bridge";
import { asText } from "../lib/serviceText";
import type { Me } from "../lib/types";
import { useSettings } from "../settings/SettingsProvider";
import { DockBar } from "./DockBar";
import { RibbonStrip } from "./RibbonStrip";

const close = () => void closeRibbonWindow().catch(() => undefined);

/** Root of the strip window (page fragment "#ribbon"): the strip, or the dock bar in dock mode. */
export function RibbonWindowRoot() {
  const { dockMode } = useSettings();
  const [me, setMe] = useState<Me | null>(null);

  // Asked once: without a profile the strip only leaves out the session and device.
  useEffect(() => {
    let mounted = true;
    apiGet<Me>(ME_PATH).then(
      (profile) => {
        if (mounted) setMe(profile);
      },
      () => undefined,
    );
    return () => {
      mounted = false;
    };
  }, []);

  return (
    <div className="ribbon-window">
      {dockMode ? (
        <DockBar onClose={close} />
      ) : (
        <RibbonStrip
          deviceName={asText(me?.device?.deviceName)}
          eveltoAddress={asText(me?.current?.eveltoAddress)}
          onClose={close}
        />
      )}
    </div>
  );
}
