import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useFocusAfterSwap } from "../components/useFocusAfterSwap";
import type { NotificationItem } from "../lib/types";
import { idKey } from "./ids";
import { NotificationList, rowBusyKey } from "./NotificationList";
import { ListToolbar, SelectionToolbar } from "./NotificationsToolbar";
import { isSecurityItem } from "./notificationDisplay";
import { ACTION_FAILED_TEXT, BULK_DELETE_FAILED_TEXT, EMPTY_TEXT, SERVICE_OFF_TEXT } from "./notificationTexts";
import { useNotify, type NotifyContextValue } from "./NotifyContext";
import { SelectionBar } from "./SelectionBar";
import { isAllSelected, pruneSelection, toggleAllKeys, toggleKey } from "./selection";
import { useSelectionKeys } from "./useSelectionKeys";

export interface NotificationsViewProps {
  /** Opening is the frame's business: it tells the service and routes. */
  onOpen: (item: NotificationItem) => void;
}

export function NotificationsView({ onOpen }: NotificationsViewProps) {
  const notify = useNotify();
  if (notify.enabled === false) {
    return (
      <div className="card fade-in-up">
        <h2 className="section-title">Bildirimler</h2>
        <p className="empty-state">{SERVICE_OFF_TEXT}</p>
      </div>
    );
  }
  return <NotificationsPanel notify={notify} onOpen={onOpen} />;
}

function NotificationsPanel({ notify, onOpen }: { notify: NotifyContextValue } & NotificationsViewProps) {
  const { connected, items, unread, nextCursor, reload, loadMore, markRead, readAll, remove } = notify;

  const [securityOnly, setSecurityOnly] = useState(false);
  const [busyKey, setBusyKey] = useState<string | null>(null);
  const [selecting, setSelecting] = useState(false);
  const [selected, setSelected] = useState<ReadonlySet<string>>(() => new Set());
  const [confirming, setConfirming] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const visible = useMemo(() => (securityOnly ? items.filter(isSecurityItem) : items), [items, securityOnly]);
  const allSelected = isAllSelected(visible, selected);

  // A notification that left the list (live update, another action) leaves the selection.
  useEffect(() => setSelected((current) => pruneSelection(current, items)), [items]);

  const runAction = useCallback(async (key: string, action: () => Promise<unknown>) => {
    setBusyKey(key);
    setError(null);
    try {
      await action();
    } catch {
      setError(ACTION_FAILED_TEXT);
    } finally {
      setBusyKey(null);
    }
  }, []);

  const exitSelection = useCallback(() => {
    setSelecting(false);
    setConfirming(false);
    setSelected(new Set());
  }, []);

  const toggleAll = useCallback(() => {
    setConfirming(false);
    setSelected((current) => toggleAllKeys(visible, current));
  }, [visible]);

  useSelectionKeys(selecting, exitSelection, toggleAll);
  // "Seç" and "Bitti" stand in the same place of the two toolbars: focus passes between them as the mode changes.
  const modeButton = useRef<HTMLButtonElement>(null);
  useFocusAfterSwap(selecting, modeButton);

  const onActivate = useCallback(
    (item: NotificationItem) => {
      if (!selecting) {
        onOpen(item);
        return;
      }
      setConfirming(false);
      setSelected((current) => toggleKey(current, idKey(item.id)));
    },
    [selecting, onOpen],
  );
  const onMarkRead = useCallback(
    (item: NotificationItem) => void runAction(rowBusyKey(item), () => markRead(item.id)),
    [runAction, markRead],
  );
  const onDelete = useCallback(
    (item: NotificationItem) => void runAction(rowBusyKey(item), () => remove([item.id])),
    [runAction, remove],
  );

  const deleteSelected = async () => {
    setDeleting(true);
    setError(null);
    const idsByKey = new Map(items.map((item) => [idKey(item.id), item.id]));
    const ids = [...selected].flatMap((key) => (idsByKey.has(key) ? [idsByKey.get(key)!] : []));
    try {
      await remove(ids);
      exitSelection();
    } catch {
      // What was deleted has left the list, and so the selection; the rest stays chosen.
      setError(BULK_DELETE_FAILED_TEXT);
    } finally {
      setDeleting(false);
      setConfirming(false);
    }
  };

  return (
    <>
      <div className="view-hero fade-in-up">
        <div className="view-hero-eyebrow">Velto Notify</div>
        <h1 className="view-hero-title">Bildirimler</h1>
      </div>
      <div className="card fade-in-up notif-card">
        {selecting ? (
          <SelectionToolbar
            allSelected={allSelected}
            selectedCount={selected.size}
            onToggleAll={toggleAll}
            onDone={exitSelection}
            doneRef={modeButton}
          />
        ) : (
          <ListToolbar
            connected={connected}
            unread={unread}
            securityOnly={securityOnly}
            canSelect={visible.length > 0}
            onToggleSecurity={() => setSecurityOnly((on) => !on)}
            onReload={() => void runAction("reload", reload)}
            onReadAll={() => void runAction("read-all", readAll)}
            onSelect={() => setSelecting(true)}
            selectRef={modeButton}
          />
        )}
        {error !== null && <p className="error-text notif-error">{error}</p>}
        {visible.length === 0 ? (
          <p className="empty-state">{EMPTY_TEXT}</p>
        ) : (
          <NotificationList
            items={visible}
            selecting={selecting}
            selected={selected}
            busyKey={busyKey}
            onActivate={onActivate}
            onMarkRead={onMarkRead}
            onDelete={onDelete}
          />
        )}
        {nextCursor !== null && !selecting && (
          <div className="notif-more">
            <button type="button" className="button-secondary" onClick={() => void runAction("more", loadMore)}>
              Daha fazla
            </button>
          </div>
        )}
      </div>
      {selecting && (
        <SelectionBar
          count={selected.size}
          confirming={confirming}
          deleting={deleting}
          onAskConfirm={() => setConfirming(true)}
          onCancel={() => setConfirming(false)}
          onDelete={() => void deleteSelected()}
        />
      )}
    </>
  );
}
