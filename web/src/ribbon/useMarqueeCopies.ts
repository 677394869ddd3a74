import { useEffect, useState, type RefObject } from "react";

/**
 * Copies of the item set the marquee's track needs. A cycle moves the track
 * by one set's width; at its end the strip shows the stretch from one set's
 * width on, so the track must reach one set plus the strip's width. Two
 * copies do that only while the set is at least as wide as the strip: a wide
 * screen, or a strip with few segments, would otherwise show empty track.
 */
export function marqueeCopies(stripWidth: number, setWidth: number): number {
  if (!(setWidth > 0) || !(stripWidth > 0)) return 2;
  return Math.max(2, Math.ceil(stripWidth / setWidth) + 1);
}

/**
 * How many copies of the item set the strip `stripRef` carries in its track
 * `trackRef` (whose first child is the first copy), recomputed whenever the
 * strip or the set change width: a resized window, new figures from a probe,
 * segments switched on or off, the web fonts arriving.
 */
export function useMarqueeCopies(
  stripRef: RefObject<HTMLElement | null>,
  trackRef: RefObject<HTMLElement | null>,
): number {
  const [copies, setCopies] = useState(2);
  useEffect(() => {
    const strip = stripRef.current;
    const set = trackRef.current?.firstElementChild;
    // Without the observer (not in a real window) the doubled set stays.
    if (!strip || !set || typeof ResizeObserver === "undefined") return;
    const measure = () => setCopies(marqueeCopies(strip.clientWidth, set.getBoundingClientRect().width));
    const observer = new ResizeObserver(measure);
    observer.observe(strip);
    observer.observe(set);
    measure();
    return () => observer.disconnect();
  }, [stripRef, trackRef]);
  return copies;
}
