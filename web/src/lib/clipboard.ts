/** Writes `text` to the system clipboard; not awaited, and a refusal is ignored. */
export function copyText(text: string): void {
  try {
    void navigator.clipboard.writeText(text).catch(() => {});
  } catch {
    // No clipboard in this context.
  }
}
