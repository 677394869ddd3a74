// Endless motion (the sign-in and hero glows, the approval ring, the strip's
// marquee and dots) and a text field's blinking caret each repaint the window
// again and again; without a GPU that costs far more than an idle window may
// use. They run only while someone is using the window: shown, focused or
// under the pointer, and touched within the last few seconds. Otherwise the
// window rests: the root element's `data-motion` attribute reads "rest"
// (the style sheet pauses the motion, motion.css) and the focused field is
// made read-only for the time being, which hides its caret. The first input
// gives the caret back before the input itself reaches the field.

export const AMBIENT_IDLE_MS = 8000;

const INPUT_EVENTS = ["pointermove", "pointerdown", "keydown", "wheel", "focus"] as const;
const TEXT_INPUT_TYPES = new Set(["text", "password", "email", "search", "tel", "url", "number"]);

type CaretField = HTMLInputElement | HTMLTextAreaElement;

/** The element when it is a field that shows a caret while focused. */
function caretField(element: Element | null): CaretField | null {
  const field = element as CaretField | null;
  const isField =
    field?.tagName === "TEXTAREA" ||
    (field?.tagName === "INPUT" && TEXT_INPUT_TYPES.has((field as HTMLInputElement).type));
  return isField && !field.readOnly && !field.disabled ? field : null;
}

/** Keeps the window's rest state up to date; returns the function that stops it. */
export function watchAmbientMotion(win: Window = window, idleMs: number = AMBIENT_IDLE_MS): () => void {
  const doc = win.document;
  const root = doc.documentElement;
  // Loading a page is not using it: it rests until the first input or focus.
  let lastInput = -Infinity;
  let pointerInside = false;
  let timer: number | undefined;
  let restingField: CaretField | null = null;

  const giveCaretBack = () => {
    if (restingField) restingField.readOnly = false;
    restingField = null;
  };

  const update = () => {
    const now = Date.now();
    const engaged = !doc.hidden && (doc.hasFocus() || pointerInside);
    const on = engaged && now - lastInput < idleMs;
    const state = on ? "on" : "rest";
    if (root.dataset.motion !== state) root.dataset.motion = state;
    if (on) {
      giveCaretBack();
      // One timer per idle span, however much input arrives meanwhile.
      if (timer === undefined) {
        timer = win.setTimeout(
          () => {
            timer = undefined;
            update();
          },
          idleMs - (now - lastInput),
        );
      }
    } else if (!restingField) {
      restingField = caretField(doc.activeElement);
      if (restingField) restingField.readOnly = true;
    }
  };

  const onInput = () => {
    lastInput = Date.now();
    giveCaretBack();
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
    giveCaretBack();
  };
}
