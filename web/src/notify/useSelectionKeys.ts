import { useEffect } from "react";

/** While selecting: Escape ends selection mode; Command-A or Control-A selects all visible (or none). */
export function useSelectionKeys(selecting: boolean, onEscape: () => void, onSelectAll: () => void): void {
  useEffect(() => {
    if (!selecting) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        onEscape();
      } else if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === "a") {
        event.preventDefault();
        onSelectAll();
      }
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [selecting, onEscape, onSelectAll]);
}
