import { useEffect, useState } from "react";
import { onWindowVisibility } from "../lib/shell";

/**
 * Whether this page's window can be seen, as the shell reports it. A page is
 * mounted only in a window that is being shown, so it starts as shown.
 */
export function useWindowShown(): boolean {
  const [shown, setShown] = useState(true);
  useEffect(() => {
    let active = true;
    let unlisten: (() => void) | undefined;
    onWindowVisibility((value) => {
      if (active) setShown(value);
    }).then(
      (stop) => {
        if (active) unlisten = stop;
        else stop();
      },
      () => undefined, // no shell events (a bare page): always shown
    );
    return () => {
      active = false;
      unlisten?.();
    };
  }, []);
  return shown;
}
