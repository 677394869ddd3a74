import { render } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MARQUEE_STEP_MS, useSteppedMarquee } from "../useSteppedMarquee";

// Items of 100, 250 and 80 px with their separators, laid out as the strip does.
const LEFTS = [0, 120, 390];

function Strip({ items = LEFTS.length }: { items?: number }) {
  const trackRef = useRef<HTMLDivElement>(null);
  useSteppedMarquee(trackRef);
  const set = (copy: number) => (
    <div className="ribbon-set" data-copy={copy}>
      {Array.from({ length: items }, (_, i) => (
        <span key={i} className="ribbon-item" data-left={LEFTS[i]} />
      ))}
    </div>
  );
  return (
    <div className="ribbon">
      <div className="ribbon-track" ref={trackRef}>
        {set(0)}
        {set(1)}
      </div>
    </div>
  );
}

const transform = () => document.querySelector<HTMLElement>(".ribbon-track")!.style.transform;

/** The track's transform after each of `count` steps. */
function steps(count: number): string[] {
  const seen: string[] = [];
  for (let i = 0; i < count; i++) {
    vi.advanceTimersByTime(MARQUEE_STEP_MS);
    seen.push(transform());
  }
  return seen;
}

describe("useSteppedMarquee", () => {
  let reducedMotion: boolean;
  beforeEach(() => {
    vi.useFakeTimers();
    reducedMotion = false;
    document.documentElement.dataset.render = "software";
    vi.spyOn(HTMLElement.prototype, "offsetLeft", "get").mockImplementation(function (this: HTMLElement) {
      return Number(this.dataset.left ?? 0);
    });
    window.matchMedia = vi.fn(() => ({ matches: reducedMotion }) as MediaQueryList);
  });
  afterEach(() => {
    delete document.documentElement.dataset.render;
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  it("brings one item after another to the front, then the first again, painted without a GPU", () => {
    render(<Strip />);
    expect(transform()).toBe("");
    expect(steps(4)).toEqual(["translateX(-120px)", "translateX(-390px)", "", "translateX(-120px)"]);
  });

  it("holds while the strip is under the pointer and moves on from there", () => {
    render(<Strip />);
    steps(1);
    const hovered = vi.spyOn(Element.prototype, "matches").mockImplementation(() => true);
    expect(steps(2)).toEqual(["translateX(-120px)", "translateX(-120px)"]);
    hovered.mockRestore();
    expect(steps(1)).toEqual(["translateX(-390px)"]);
  });

  it.each([
    ["composited (the style sheet's glide runs)", () => delete document.documentElement.dataset.render],
    ["under reduced motion", () => (reducedMotion = true)],
  ])("never moves %s", (_name, arrange) => {
    arrange();
    render(<Strip />);
    expect(steps(3)).toEqual(["", "", ""]);
  });

  it("leaves an empty strip and an unmounted one alone", () => {
    const { unmount } = render(<Strip items={0} />);
    expect(steps(2)).toEqual(["", ""]);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});
