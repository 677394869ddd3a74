import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useLayoutEffect, useRef, useState } from "react";
import { useListEdgeKeys } from "../components/useListEdgeKeys";
import type { NotificationItem } from "../lib/types";
import { idKey } from "./ids";
import { NotificationRow, staggerSlot } from "./NotificationRow";

/**
 * From this many rows on, only the rows near the viewport are in the document.
 * Shorter lists render every row and let the style sheet skip the painting of
 * those off screen; for thousands of rows that skipping costs more per frame
 * than it saves (measured in WebKitGTK), and the rows' memory stays.
 */
export const WINDOWED_FROM = 200;
/**
 * A row's height until it has been measured: that of a row whose title and
 * text take a line each (87.6 px, rounded as measured). When a new row
 * measures as assumed, the list is not laid out and rendered a second time
 * for it, and End finds the end where it was.
 */
const ASSUMED_ROW_PX = 88;
/** The space between rows: `.notif-row + .notif-row` has a .5rem top margin. */
const ROW_GAP_PX = 8;
/** Rows kept in the document beyond each edge of the viewport. */
const OVERSCAN = 6;
const estimateRowSize = () => ASSUMED_ROW_PX;

/** Busy keys of row actions, apart from the toolbar's own keys. */
export const rowBusyKey = (item: NotificationItem) => `item:${idKey(item.id)}`;

export interface NotificationListProps {
  items: readonly NotificationItem[];
  selecting: boolean;
  selected: ReadonlySet<string>;
  busyKey: string | null;
  onActivate: (item: NotificationItem) => void;
  onMarkRead: (item: NotificationItem) => void;
  onDelete: (item: NotificationItem) => void;
}

export function NotificationList(props: NotificationListProps) {
  return props.items.length >= WINDOWED_FROM ? <WindowedList {...props} /> : <FullList {...props} />;
}

function rowProps(
  { selecting, selected, busyKey, onActivate, onMarkRead, onDelete }: NotificationListProps,
  item: NotificationItem,
) {
  return {
    item,
    selecting,
    selected: selected.has(idKey(item.id)),
    busy: busyKey === rowBusyKey(item),
    onActivate,
    onMarkRead,
    onDelete,
  };
}

function FullList(props: NotificationListProps) {
  return (
    <div className="notif-list">
      {props.items.map((item, index) => (
        <NotificationRow key={idKey(item.id)} stagger={staggerSlot(index)} {...rowProps(props, item)} />
      ))}
    </div>
  );
}

/** The nearest ancestor that scrolls vertically: the frame's content area. */
function scrollingAncestor(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    if (overflowY === "auto" || overflowY === "scroll") return node;
  }
  return null;
}

function WindowedList(props: NotificationListProps) {
  const { items } = props;
  const listRef = useRef<HTMLDivElement>(null);
  // undefined until looked for; null when nothing scrolls the list.
  const [scroller, setScroller] = useState<HTMLElement | null | undefined>(undefined);
  const [scrollMargin, setScrollMargin] = useState(0);

  // Where the list starts inside the scrolling box moves with what is above it
  // (toolbar, error line), so it is taken again after every render. Only a
  // change is set: even a setter given the same value can cost the list one
  // more render, and a push onto a long list should cost one.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- after every render, on purpose (above)
  useLayoutEffect(() => {
    const list = listRef.current;
    if (!list) return;
    const box = scrollingAncestor(list);
    if (box !== scroller) setScroller(box);
    if (box) {
      const margin = Math.round(list.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop);
      if (margin !== scrollMargin) setScrollMargin(margin);
    }
  });

  // A new key function makes the virtualizer lay out every row again, so it
  // changes with the list only, not on each render a scrolled frame causes.
  const getItemKey = useCallback((index: number) => idKey(items[index].id), [items]);
  const virtualizer = useVirtualizer({
    count: items.length,
    getScrollElement: () => scroller ?? null,
    estimateSize: estimateRowSize,
    gap: ROW_GAP_PX,
    overscan: OVERSCAN,
    scrollMargin,
    getItemKey,
  });
  const onKeyDown = useListEdgeKeys(virtualizer, items.length, ".notif-row");

  if (scroller === null) return <FullList {...props} />;

  // Rows enter without the staggered animation here: they come and go with the scrolling.
  const rows = scroller === undefined ? [] : virtualizer.getVirtualItems();
  const first = rows[0];
  const last = rows[rows.length - 1];
  const padding = first
    ? { paddingTop: first.start - scrollMargin, paddingBottom: virtualizer.getTotalSize() - (last.end - scrollMargin) }
    : undefined;
  return (
    <div ref={listRef} className="notif-list windowed" style={padding} onKeyDown={onKeyDown}>
      {rows.map(({ index, key }) => (
        <NotificationRow
          key={key}
          stagger={0}
          measureRef={virtualizer.measureElement}
          listIndex={index}
          {...rowProps(props, items[index])}
        />
      ))}
    </div>
  );
}
