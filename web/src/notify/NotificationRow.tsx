import { memo, type KeyboardEvent, type MouseEvent, type Ref } from "react";
import type { NotificationItem } from "../lib/types";
import { asText } from "../lib/serviceText";
import { formatNotificationTime, isSecurityItem, notificationIcon } from "./notificationDisplay";

/** Rows from the 13th on all enter together. */
const STAGGER_CAP = 12;
const STAGGER_MS = 22;

/**
 * The row's place in the staggered entrance. Rows past the cap share one, so a
 * notification added at the top re-renders only the rows whose delay moved.
 */
export function staggerSlot(index: number): number {
  return Math.min(index, STAGGER_CAP);
}

export interface NotificationRowProps {
  item: NotificationItem;
  /** From `staggerSlot`. */
  stagger: number;
  selecting: boolean;
  selected: boolean;
  busy: boolean;
  /** A click, Enter or Space on the row: toggles it in selection mode, else opens it. */
  onActivate: (item: NotificationItem) => void;
  onMarkRead: (item: NotificationItem) => void;
  onDelete: (item: NotificationItem) => void;
  /** In a windowed list: where the list measures the row, and the row's index there. */
  measureRef?: Ref<HTMLDivElement>;
  listIndex?: number;
}

// A click on a button must not also open (or toggle) the row. Keys need no
// such guard: the row only acts on keys pressed while it has the focus itself.
const keepClickInside = (event: MouseEvent) => event.stopPropagation();

export const NotificationRow = memo(function NotificationRow({
  item,
  stagger,
  selecting,
  selected,
  busy,
  onActivate,
  onMarkRead,
  onDelete,
  measureRef,
  listIndex,
}: NotificationRowProps) {
  const unread = !item.read_at;
  const className = ["card", "notif-row", unread && "unread", selected && "selected"].filter(Boolean).join(" ");

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.target !== event.currentTarget) return;
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    onActivate(item);
  };

  return (
    <div
      ref={measureRef}
      data-index={listIndex}
      className={className}
      role={selecting ? "checkbox" : "button"}
      aria-checked={selecting ? selected : undefined}
      tabIndex={0}
      style={{ animationDelay: `${stagger * STAGGER_MS}ms` }}
      onClick={() => onActivate(item)}
      onKeyDown={onKeyDown}
    >
      <RowContent
        item={item}
        selecting={selecting}
        selected={selected}
        busy={busy}
        onMarkRead={onMarkRead}
        onDelete={onDelete}
      />
    </div>
  );
});

type RowContentProps = Pick<
  NotificationRowProps,
  "item" | "selecting" | "selected" | "busy" | "onMarkRead" | "onDelete"
>;

/**
 * What the row shows. Apart from the row itself, so that a row whose place in a
 * windowed list moves (a notification added above it) re-renders only its own
 * element, not its content.
 */
const RowContent = memo(function RowContent({
  item,
  selecting,
  selected,
  busy,
  onMarkRead,
  onDelete,
}: RowContentProps) {
  const unread = !item.read_at;
  const security = isSecurityItem(item);
  return (
    <>
      {selecting && (
        <span className={selected ? "notif-check on" : "notif-check"} aria-hidden="true">
          {selected ? "✓" : ""}
        </span>
      )}
      <div className={security ? "notif-icon security" : "notif-icon"} aria-hidden="true">
        {notificationIcon(item)}
      </div>
      <div className="notif-main">
        <div className="notif-title">{asText(item.title)}</div>
        <div className="notif-body">{asText(item.body)}</div>
        <div className="notif-meta">
          {formatNotificationTime(item.created_at)}
          {security && " · Güvenlik"}
        </div>
      </div>
      {!selecting && (
        <div className="notif-actions" onClick={keepClickInside}>
          {unread && (
            <button type="button" className="button-ghost" disabled={busy} onClick={() => onMarkRead(item)}>
              Okundu
            </button>
          )}
          <button type="button" className="button-ghost danger" disabled={busy} onClick={() => onDelete(item)}>
            Sil
          </button>
        </div>
      )}
    </>
  );
});
