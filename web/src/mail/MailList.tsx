import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useRef } from "react";
import { useListEdgeKeys } from "../components/useListEdgeKeys";
import { formatMailDate } from "./mailFormat";
import { isUnread, type MailId, type MailListItem } from "./mailTypes";
import { asText } from "../lib/serviceText";

/**
 * From this many entries on, only those near the visible part of the list are
 * in the document: laying out and painting thousands of entries took seconds
 * in WebKitGTK when a folder was chosen.
 */
export const WINDOWED_FROM = 200;
/** An entry's height until it has been measured. */
const ASSUMED_ENTRY_PX = 58;
/** `.mail-list-scroll` and `.mail-list-window` space entries by .35rem. */
const ENTRY_GAP_PX = 5.6;
/** Entries kept in the document beyond each edge of the visible part. */
const OVERSCAN = 6;
const estimateEntrySize = () => ASSUMED_ENTRY_PX;

export interface MailListProps {
  /** Null until the first answer. */
  items: MailListItem[] | null;
  selectedId: MailId | null;
  onOpen: (id: MailId) => void;
}

export function MailList({ items, selectedId, onOpen }: MailListProps) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const count = items?.length ?? 0;
  const windowed = count >= WINDOWED_FROM;
  // Stable between renders of the same list: a new key function makes the virtualizer lay out every entry again.
  const getItemKey = useCallback((index: number) => String(items![index].id), [items]);
  const virtualizer = useVirtualizer({
    count: windowed ? count : 0,
    getScrollElement: () => scrollRef.current,
    estimateSize: estimateEntrySize,
    gap: ENTRY_GAP_PX,
    overscan: OVERSCAN,
    getItemKey,
  });
  const onKeyDown = useListEdgeKeys(virtualizer, windowed ? count : 0, ".mail-list-item");

  const entry = (item: MailListItem, index?: number) => (
    <MailListEntry
      key={item.id}
      item={item}
      index={index}
      measureRef={index === undefined ? undefined : virtualizer.measureElement}
      selected={item.id === selectedId}
      onOpen={onOpen}
    />
  );

  let content;
  if (items === null) {
    content = <p className="empty-state">Yükleniyor…</p>;
  } else if (items.length === 0) {
    content = <p className="empty-state">Mesaj yok.</p>;
  } else if (!windowed) {
    content = items.map((item) => entry(item));
  } else {
    const rows = virtualizer.getVirtualItems();
    const first = rows[0];
    const last = rows[rows.length - 1];
    const padding = first
      ? { paddingTop: first.start, paddingBottom: virtualizer.getTotalSize() - last.end }
      : undefined;
    content = (
      <div className="mail-list-window" style={padding} onKeyDown={onKeyDown}>
        {rows.map(({ index }) => entry(items[index], index))}
      </div>
    );
  }

  return (
    <div ref={scrollRef} className="mail-list-scroll">
      {content}
    </div>
  );
}

interface MailListEntryProps {
  item: MailListItem;
  selected: boolean;
  onOpen: (id: MailId) => void;
  /** Position in the list and the measuring callback, when the list is windowed. */
  index?: number;
  measureRef?: (element: HTMLElement | null) => void;
}

function MailListEntry({ item, selected, onOpen, index, measureRef }: MailListEntryProps) {
  const classes = ["mail-list-item"];
  if (selected) classes.push("selected");
  if (isUnread(item)) classes.push("unread");
  return (
    <button
      type="button"
      className={classes.join(" ")}
      data-index={index}
      ref={measureRef}
      onClick={() => onOpen(item.id)}
    >
      <span className="mail-item-top">
        <span className="mail-item-from">{asText("from" in item ? item.from : item.to)}</span>
        <span className="mail-item-date">{formatMailDate(item.sentAt)}</span>
      </span>
      <span className="mail-item-subject">
        {item.isFavorite === true && "★ "}
        {asText(item.subject)}
      </span>
    </button>
  );
}
