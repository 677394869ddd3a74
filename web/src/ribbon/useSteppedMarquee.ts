import { useEffect, type RefObject } from "react";
import { paintsWithoutGpu } from "../lib/renderMode";

/** How long the strip holds still between two steps of its marquee. */
export const MARQUEE_STEP_MS = 3000;

/**
 * Painted without a GPU, each frame of the gliding marquee is a repaint of
 * its own, most of a core; even a stepped CSS animation keeps the page's
 * frame clock ticking. There the style sheet stops the animation and the
 * track jumps instead, every few seconds, to bring the next item to the
 * front: one repaint per step, and every item still comes into view. The
 * doubled item set makes the jump from the last item back to the first one
 * look like one more step. It holds while the strip is under the pointer,
 * its window is hidden or the system asks for reduced motion.
 */
export function useSteppedMarquee(trackRef: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const track = trackRef.current;
    if (!track || !paintsWithoutGpu()) return;
    const reducedMotion = window.matchMedia?.("(prefers-reduced-motion: reduce)") ?? null;
    let step = 0;
    const timer = setInterval(() => {
      if (document.hidden || reducedMotion?.matches || track.parentElement?.matches(":hover")) return;
      const set = track.firstElementChild as HTMLElement | null;
      const items = set ? [...set.querySelectorAll<HTMLElement>(".ribbon-item")] : [];
      if (!set || items.length === 0) return;
      step = (step + 1) % items.length;
      const offset = items[step].offsetLeft - set.offsetLeft;
      track.style.transform = offset > 0 ? `translateX(-${offset}px)` : "";
    }, MARQUEE_STEP_MS);
    return () => {
      clearInterval(timer);
      track.style.transform = "";
    };
  }, [trackRef]);
}
