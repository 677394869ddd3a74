import { useRef } from "react";
import { useFocusAfterSwap } from "../components/useFocusAfterSwap";
import { formatDateTime } from "../lib/dates";
import type { Device } from "./deviceTypes";
import { asText } from "../lib/serviceText";

export interface DeviceRowProps {
  device: Device;
  /** The text of the name field while this row is being renamed, else null. */
  draftText: string | null;
  busy: boolean;
  onStartRename: () => void;
  onEditRename: (text: string) => void;
  onSaveRename: () => void;
  onCancelRename: () => void;
  onToggleRole: () => void;
  onRemove: () => void;
}

export function DeviceRow(props: DeviceRowProps) {
  const { device, draftText, busy } = props;
  const editing = draftText !== null;

  // Focus that left with the name field (Escape, "Vazgeç", "Kaydet") comes back to "Yeniden Adlandır".
  const renameButton = useRef<HTMLButtonElement>(null);
  useFocusAfterSwap(editing, renameButton);

  return (
    <div className="device-row card">
      <div className="device-info">
        <div className="device-name-row">
          {editing ? (
            <input
              className="device-rename-input"
              aria-label="Cihaz adı"
              value={draftText}
              autoFocus
              onChange={(event) => props.onEditRename(event.target.value)}
              onKeyDown={(event) => {
                // Held back while the row is busy, as "Kaydet" is: each press would send the rename again.
                if (event.key === "Enter" && !busy) props.onSaveRename();
                // Escape also ends a composition in an input method; that press is the method's.
                // It leaves a changed name alone: only "Vazgeç" gives up what was typed.
                if (event.key === "Escape" && !event.nativeEvent.isComposing) {
                  event.preventDefault();
                  if (draftText === asText(device.deviceName)) props.onCancelRename();
                }
              }}
            />
          ) : (
            <span className="device-name">{asText(device.deviceName)}</span>
          )}
          {device.isCurrentDevice && <span className="badge success">Bu cihaz</span>}
          {device.isApprovalDevice && <span className="badge">Onay cihazı</span>}
        </div>
        <div className="device-meta">
          Son görülme: {formatDateTime(device.lastSeenAt)}
          {asText(device.lastSeenIp) ? ` · ${asText(device.lastSeenIp)}` : ""}
        </div>
      </div>
      <div className="device-actions">
        {editing ? (
          <>
            <button type="button" className="button" disabled={busy} onClick={props.onSaveRename}>
              Kaydet
            </button>
            <button type="button" className="button-ghost" onClick={props.onCancelRename}>
              Vazgeç
            </button>
          </>
        ) : (
          <button ref={renameButton} type="button" className="button-secondary button" onClick={props.onStartRename}>
            Yeniden Adlandır
          </button>
        )}
        <button type="button" className="button-secondary button" disabled={busy} onClick={props.onToggleRole}>
          {device.isApprovalDevice ? "Onay Cihazını Kaldır" : "Onay Cihazı Yap"}
        </button>
        <button type="button" className="button-danger button" disabled={busy} onClick={props.onRemove}>
          Kaldır
        </button>
      </div>
    </div>
  );
}
