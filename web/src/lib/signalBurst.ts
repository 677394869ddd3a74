/**
 * Folds a burst of signals into one call: the first signal arms a timer of
 * `delayMs`, later ones are dropped until it fires, then `callback` runs once.
 */
export function createSignalBurst(delayMs: number, callback: () => void) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  return {
    signal(): void {
      if (timer !== null) return;
      timer = setTimeout(() => {
        timer = null;
        callback();
      }, delayMs);
    },
    cancel(): void {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
