import { useEffect, useRef, type RefObject } from "react";

/**
 * For a control that is swapped for another when `state` changes (a toolbar
 * for another, a field for its button): the focused element left the page
 * with the old controls and focus fell to the body, so it goes to `target`,
 * the control that now stands in their place. Focus that went elsewhere on
 * purpose stays where it is.
 */
export function useFocusAfterSwap(state: unknown, target: RefObject<HTMLElement | null>): void {
  const last = useRef(state);
  useEffect(() => {
    if (Object.is(last.current, state)) return;
    last.current = state;
    const focused = document.activeElement;
    if (focused === null || focused === document.body) target.current?.focus();
  }, [state, target]);
}
