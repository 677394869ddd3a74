import { tabbable, type FocusableElement } from "tabbable";

/**
 * Where Tab (or Shift+Tab when `backwards`) goes from `from` when the keyboard
 * must stay inside `box`: the next stop in the box's tab order, wrapping at
 * either end; the box itself when nothing in it takes Tab. `from` may be the
 * box or an element outside the tab order: the move starts from where it
 * lies in the page.
 */
export function nextTabStop(box: HTMLElement, from: Element | null, backwards: boolean): FocusableElement {
  const stops = tabbable(box);
  if (stops.length === 0) return box;
  const at = from === null ? -1 : stops.indexOf(from as FocusableElement);
  if (at >= 0) return stops[(at + (backwards ? -1 : 1) + stops.length) % stops.length];
  if (from === null || from === box || !box.contains(from)) return backwards ? stops[stops.length - 1] : stops[0];
  const after = (stop: FocusableElement) =>
    (from.compareDocumentPosition(stop) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  if (backwards) return [...stops].reverse().find((stop) => !after(stop)) ?? stops[stops.length - 1];
  return stops.find(after) ?? stops[0];
}
