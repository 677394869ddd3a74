import type { Ref } from "react";
import { CONNECTING_TEXT, LIVE_TEXT } from "./notificationTexts";

export interface ListToolbarProps {
  connected: boolean;
  unread: number;
  securityOnly: boolean;
  canSelect: boolean;
  onToggleSecurity: () => void;
  onReload: () => void;
  onReadAll: () => void;
  onSelect: () => void;
  selectRef?: Ref<HTMLButtonElement>;
}

export function ListToolbar({
  connected,
  unread,
  securityOnly,
  canSelect,
  onToggleSecurity,
  onReload,
  onReadAll,
  onSelect,
  selectRef,
}: ListToolbarProps) {
  return (
    <div className="notif-toolbar">
      <span className="notif-status">
        <span className={connected ? "notif-dot live" : "notif-dot"} />
        {connected ? LIVE_TEXT : CONNECTING_TEXT}
      </span>
      <span className="badge muted">{unread} okunmamış</span>
      <span className="spacer" />
      <button
        type="button"
        className={securityOnly ? "button" : "button-secondary"}
        aria-pressed={securityOnly}
        onClick={onToggleSecurity}
      >
        Yalnızca güvenlik
      </button>
      <button type="button" className="button-secondary" onClick={onReload}>
        Yenile
      </button>
      {unread > 0 && (
        <button type="button" className="button-secondary" onClick={onReadAll}>
          Tümünü okundu yap
        </button>
      )}
      {canSelect && (
        <button ref={selectRef} type="button" className="button-secondary" onClick={onSelect}>
          Seç
        </button>
      )}
    </div>
  );
}

export interface SelectionToolbarProps {
  allSelected: boolean;
  selectedCount: number;
  onToggleAll: () => void;
  onDone: () => void;
  doneRef?: Ref<HTMLButtonElement>;
}

export function SelectionToolbar({ allSelected, selectedCount, onToggleAll, onDone, doneRef }: SelectionToolbarProps) {
  return (
    <div className="notif-toolbar">
      <label className="notif-check-all">
        <input type="checkbox" checked={allSelected} onChange={onToggleAll} />
        <span>{selectedCount > 0 ? `${selectedCount} seçildi` : "Tümünü seç"}</span>
      </label>
      <span className="spacer" />
      <button ref={doneRef} type="button" className="button-secondary" onClick={onDone}>
        Bitti
      </button>
    </div>
  );
}
