// Frame rate while a list scrolls, for the benchmarks that drive the real
// program: the page scrolls its own box a fixed step each animation frame, so
// what is timed is the frames the page gets, not the driver's round trips.

/**
 * Scrolls the box `selector` names down from the top, `step` px a frame, for
 * at most `frames` frames (fewer at the end of the list), then back to the
 * top: {frames, scrolled (px), fps, p50, p95, max (ms), over50 (frames)}.
 */
export async function scrollFrames(driver, selector, step, frames) {
  const { intervals, scrolled } = await driver.executeAsyncScript(
    `const [selector, step, frames, done] = arguments;
    const box = document.querySelector(selector);
    box.scrollTop = 0;
    const intervals = [];
    let last = null;
    const frame = (t) => {
      if (last !== null) intervals.push(t - last);
      last = t;
      if (intervals.length >= frames || box.scrollTop + box.clientHeight >= box.scrollHeight - 1) {
        const scrolled = box.scrollTop;
        box.scrollTop = 0;
        return done({ intervals, scrolled });
      }
      box.scrollTop += step;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);`,
    selector,
    step,
    frames,
  );
  const sorted = [...intervals].sort((a, b) => a - b);
  const at = (p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
  return {
    frames: intervals.length,
    scrolled,
    fps: 1000 / (intervals.reduce((a, b) => a + b, 0) / intervals.length),
    p50: at(0.5),
    p95: at(0.95),
    max: sorted.at(-1),
    over50: intervals.filter((v) => v > 50).length,
  };
}

/** One line for a scroll measurement. */
export const scrollLine = (label, s) =>
  `  ${label.padEnd(34)} ${s.frames} frames, ${s.scrolled} px: ${s.fps.toFixed(1)} fps, interval p50 ${s.p50.toFixed(0)} ms, ` +
  `p95 ${s.p95.toFixed(0)} ms, max ${s.max.toFixed(0)} ms, ${s.over50} over 50 ms`;
