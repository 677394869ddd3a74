import { inertOthers } from "aria-hidden";
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { nextTabStop } from "./tabCycle";

// Dialogs open over one another (a panel over a form, say): Escape belongs to
// the one on top only, so the open ones are kept in the order they opened.
interface OpenDialog {
  escape: RefObject<() => void>;
  /** The box that Tab cycles in, for a modal dialog; null when the page beside it stays in use. */
  modalBox: HTMLElement | null;
}

const openDialogs: OpenDialog[] = [];

// The rest of the page is inert, so the browser's own Tab would leave the box
// for the window's edge; the cycle is kept here, in the box's own order.
function keepTabInside(event: KeyboardEvent) {
  const box = openDialogs.at(-1)?.modalBox;
  if (!box || event.defaultPrevented || event.isComposing || event.altKey || event.ctrlKey || event.metaKey) return;
  event.preventDefault();
  nextTabStop(box, document.activeElement, event.shiftKey).focus();
}

function onKeyDown(event: KeyboardEvent) {
  if (event.key === "Tab") {
    keepTabInside(event);
    return;
  }
  // Escape also ends a composition in an input method; that press is the method's.
  if (event.key !== "Escape" || event.isComposing || event.defaultPrevented) return;
  const top = openDialogs.at(-1);
  if (!top) return;
  // Taken before the page's own Escape handlers see it: one press closes one thing.
  event.preventDefault();
  event.stopPropagation();
  top.escape.current();
}

function push(dialog: OpenDialog) {
  if (openDialogs.length === 0) window.addEventListener("keydown", onKeyDown, true);
  openDialogs.push(dialog);
}

function remove(dialog: OpenDialog) {
  const at = openDialogs.indexOf(dialog);
  if (at >= 0) openDialogs.splice(at, 1);
  if (openDialogs.length === 0) window.removeEventListener("keydown", onKeyDown, true);
}

function canTakeFocus(element: Element | null): element is HTMLElement {
  return element instanceof HTMLElement && element.isConnected && !element.matches(":disabled");
}

// Read when the dialog closes, not when it opened: the element the caller names
// may have been replaced while the dialog showed.
function returnTarget(returnFocusTo: RefObject<HTMLElement | null> | undefined, openedFrom: Element | null) {
  return returnFocusTo ? returnFocusTo.current : openedFrom;
}

export interface DialogOptions {
  /** False while a dialog that stays mounted is closed. */
  open?: boolean;
  /**
   * Where focus goes back to on close instead of the element that had it on
   * open: for a dialog whose opener is replaced while it shows.
   */
  returnFocusTo?: RefObject<HTMLElement | null>;
  /**
   * A dialog over the page (it dims it or covers it): while it is the topmost
   * one, Tab and Shift+Tab cycle inside its box, and everything outside the
   * box is inert, out of reach of keyboard and pointer alike. Without it the
   * page beside the dialog stays in use, as beside a form opened in place.
   */
  modal?: boolean;
}

/**
 * Keyboard behaviour of a dialog: Escape calls `onEscape` while this dialog is
 * the topmost open one (it may ignore it, e.g. while busy; a dialog below never
 * gets that press); on open, focus moves into `box` unless something inside
 * already took it (give the box tabIndex -1 so that it can hold focus); on
 * close (the box leaves the page), focus goes back to the opener if that still
 * exists and focus left with the box rather than for somewhere else. A
 * `modal` dialog also holds the keyboard and pointer inside its box.
 */
export function useDialog(box: RefObject<HTMLElement | null>, onEscape: () => void, options: DialogOptions = {}): void {
  const { open = true, returnFocusTo, modal = false } = options;
  const escape = useRef(onEscape);
  useLayoutEffect(() => {
    escape.current = onEscape;
  });

  // Read in the render that opens the dialog, before its own fields can take focus.
  const [opening, setOpening] = useState(() => ({ open, from: open ? document.activeElement : null }));
  if (opening.open !== open) setOpening({ open, from: open ? document.activeElement : null });
  const openedFrom = opening.from;

  useEffect(() => {
    if (!open) return;
    const element = box.current;
    const dialog: OpenDialog = { escape, modalBox: modal ? element : null };
    push(dialog);
    // Counted per element: a dialog over this one adds its own hold, and closing it gives this one back.
    const release = modal && element ? inertOthers(element) : null;
    if (element && !element.contains(document.activeElement)) element.focus({ preventScroll: true });
    return () => {
      remove(dialog);
      // Before focus goes back: an inert opener cannot take it.
      release?.();
      // A box still on the page is a development re-run of this effect, not a close.
      if (element?.isConnected) return;
      const focused = document.activeElement;
      const focusLeftWithBox = focused === null || focused === document.body || !focused.isConnected;
      if (!focusLeftWithBox) return;
      const target = returnTarget(returnFocusTo, openedFrom);
      if (canTakeFocus(target)) target.focus({ preventScroll: true });
    };
  }, [open, box, returnFocusTo, openedFrom, modal]);
}
