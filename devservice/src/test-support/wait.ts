/**
 * Waits until `condition` holds, checking every few milliseconds. The limit
 * only ends a wait that would never finish: on a busy machine a step that
 * usually takes milliseconds can take seconds, so tests wait for the state
 * they need rather than for a fixed time.
 */
export async function until(
  condition: () => boolean | Promise<boolean>,
  what: string,
  limitMs = 30_000,
): Promise<void> {
  const deadline = Date.now() + limitMs;
  while (!(await condition())) {
    if (Date.now() > deadline) throw new Error(`still waiting after ${limitMs} ms: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}
