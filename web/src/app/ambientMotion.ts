// Endless motion (the sign-in and hero glows, the approval ring, the strip's
// dots) repaints the window again and again; without a GPU that costs far
// more than an idle window may use. The window counts as in use while it is
// shown, focused or under the pointer, and touched within the last few
// seconds. Otherwise it rests: the root element's `data-motion` attribute
// reads "rest", and the style sheet (motion.css) pauses what need not move.
// A focused field's caret stays: it shows where typing goes, and its blink
// repaints only the caret's own few pixels.

export const AMBIENT_IDLE_MS = 8000;

const INPUT_EVENTS = ["pointermove", "pointerdown", "keydown", "wheel", "focus"] as const;

/** Keeps the window's rest state up to date; returns the function that stops it. */
export function watchAmbientMotion(win: Window = window, idleMs: number = AMBIENT_IDLE_MS): () => void {
  const doc = win.document;
  const root = doc.documentElement;
  // Loading a page is not using it: it rests until the first input or focus.
  let lastInput = -Infinity;
  let pointerInside = false;
  let timer: number | undefined;

  const update = () => {
    const now = Date.now();
    const engaged = !doc.hidden && (doc.hasFocus() || pointerInside);
    const on = engaged && now - lastInput < idleMs;
    const state = on ? "on" : "rest";
    if (root.dataset.motion !== state) root.dataset.motion = state;
    // One timer per idle span, however much input arrives meanwhile.
    if (on && timer === undefined) {
      timer = win.setTimeout(
        () => {
          timer = undefined;
          update();
        },
        idleMs - (now - lastInput),
      );
    }
  };

  const onInput = () => {
    lastInput = Date.now();
    if (root.dataset.motion !== "on") update();
  };
  const onEnter = () => {
    pointerInside = true;
    onInput();
  };
  const onLeave = () => {
    pointerInside = false;
    update();
  };

  for (const type of INPUT_EVENTS) win.addEventListener(type, onInput, { capture: true, passive: true });
  win.addEventListener("blur", update);
  doc.addEventListener("visibilitychange", update);
  root.addEventListener("mouseenter", onEnter);
  root.addEventListener("mouseleave", onLeave);
  update();

  return () => {
    for (const type of INPUT_EVENTS) win.removeEventListener(type, onInput, { capture: true });
    win.removeEventListener("blur", update);
    doc.removeEventListener("visibilitychange", update);
    root.removeEventListener("mouseenter", onEnter);
    root.removeEventListener("mouseleave", onLeave);
    if (timer !== undefined) win.clearTimeout(timer);
    timer = undefined;
  };
}
