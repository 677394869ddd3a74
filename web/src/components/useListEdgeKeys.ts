import type { Virtualizer } from "@tanstack/react-virtual";
import { useCallback, type KeyboardEvent } from "react";

/**
 * Home and End on an entry of a windowed list: to the first or the last entry,
 * which then takes the focus. Left to the browser, End scrolled to the bottom
 * the list had before the entries drawn there were measured, so it stopped
 * part-way, and the entry that had the focus left the document with it.
 *
 * `entrySelector` names the list's entries; they carry their index in
 * `data-index`.
 */
export function useListEdgeKeys<S extends Element>(
  virtualizer: Virtualizer<S, Element>,
  count: number,
  entrySelector: string,
): (event: KeyboardEvent<HTMLElement>) => void {
  return useCallback(
    (event: KeyboardEvent<HTMLElement>) => {
      if (event.key !== "End" && event.key !== "Home") return;
      if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || count === 0) return;
      const from = event.target as HTMLElement;
      if (!from.matches(entrySelector)) return;
      event.preventDefault();
      const index = event.key === "End" ? count - 1 : 0;
      const list = event.currentTarget;
      const focusEntry = () =>
        list.querySelector<HTMLElement>(`${entrySelector}[data-index="${index}"]`)?.focus({ preventScroll: true });
      if (event.key === "End") virtualizer.scrollToEnd({ onSettled: focusEntry });
      else virtualizer.scrollToOffset(0, { onSettled: focusEntry });
    },
    [virtualizer, count, entrySelector],
  );
}
