import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  canvasColor,
  GRID_PX,
  LEFT_GLOW,
  paintBackdrop,
  RIGHT_GLOW,
  RIGHT_GLOW_STRENGTH,
  type BackdropColors,
  type Glow,
} from "../backdropPainting";
import { SoftwareBackdrop } from "../SoftwareBackdrop";

// The frame's backdrop drawn once into a bitmap when the window is painted
// without a GPU: the layers as the style sheet stacks them, and a new drawing
// whenever what it depends on changes. How it looks next to the style sheet's
// own is checked on screen (e2e rendering test).

type Call = { op: string; args: unknown[]; fillStyle: unknown };

/** A 2D context that records what is drawn and reads colours as a canvas does (hex or rgba() only). */
function recordingContext() {
  const calls: Call[] = [];
  let fillStyle: unknown = "#000000";
  const gradients: { stops: [number, string][]; args: number[] }[] = [];
  const record =
    (op: string) =>
    (...args: unknown[]) =>
      calls.push({ op, args, fillStyle });
  const context = {
    get fillStyle() {
      return fillStyle;
    },
    set fillStyle(value: unknown) {
      if (typeof value !== "string" || /^(#[0-9a-f]{6}|rgba\(.*\))$/i.test(value)) fillStyle = value;
    },
    fillRect: record("fillRect"),
    save: record("save"),
    restore: record("restore"),
    translate: record("translate"),
    scale: record("scale"),
    setTransform: record("setTransform"),
    createRadialGradient: (...args: number[]) => {
      const gradient = {
        stops: [] as [number, string][],
        args,
        addColorStop: (at: number, c: string) => gradient.stops.push([at, c]),
      };
      gradients.push(gradient);
      return gradient;
    },
  };
  return { context: context as unknown as CanvasRenderingContext2D, calls, gradients };
}

const COLORS: BackdropColors = {
  base: "#0b1d3a",
  line: "rgba(92, 138, 201, 0.08)",
  glow: "rgba(255, 107, 74, 0.16)",
  glowRight: "#ff8b72",
};

describe("canvasColor", () => {
  it.each([
    ["#0b1d3a", [11, 29, 58, 1]],
    ["rgba(255, 107, 74, 0.16)", [255, 107, 74, 0.16]],
    ["not a colour", [0, 0, 0, 0]],
  ])("%s", (css, expected) => {
    expect(canvasColor(recordingContext().context, css)).toEqual(expected);
  });
});

describe("paintBackdrop", () => {
  it("lays the base, the grid and the two glows, bottom first", () => {
    const { context, calls, gradients } = recordingContext();
    paintBackdrop(context, 100, 80, COLORS);
    const fills = calls.filter((c) => c.op === "fillRect");
    expect(fills[0]).toMatchObject({ args: [0, 0, 100, 80], fillStyle: "#0b1d3a" });
    const lines = fills.slice(1, -2);
    // One line every 36 px each way, in the grid's colour.
    expect(lines.map((c) => c.args)).toEqual([
      [0, 0, 1, 80],
      [36, 0, 1, 80],
      [72, 0, 1, 80],
      [0, 0, 100, 1],
      [0, 36, 100, 1],
      [0, 72, 100, 1],
    ]);
    expect(lines.every((c) => c.fillStyle === "rgba(92, 138, 201, 0.08)")).toBe(true);
    // The right glow (the accent at 16 %) under the left one; each fades to its
    // own colour at no alpha, as CSS blends, never through black.
    expect(gradients.map((g) => g.stops)).toEqual([
      [
        [0, "rgba(255, 139, 114, 0.16)"],
        [1, "rgba(255, 139, 114, 0)"],
      ],
      [
        [0, "rgba(255, 107, 74, 0.16)"],
        [1, "rgba(255, 107, 74, 0)"],
      ],
    ]);
    expect(fills.slice(-2).map((c) => c.fillStyle)).toEqual(gradients);
  });
});

describe("the drawn backdrop and the style sheet's", () => {
  it("have the same layers", () => {
    const css = readFileSync(join(__dirname, "../../styles/screens/frame.css"), "utf8");
    const shell = /\n\.app-shell \{([^}]*)\}/.exec(css)![1].replace(/\s+/g, " ");
    const pct = (share: number) => `${Math.round(share * 100)}%`;
    const glow = (g: Glow, colour: string) =>
      `radial-gradient(${g.radiusX}px ${g.radiusY}px at ${pct(g.atX)} ${pct(g.atY)}, ${colour}, transparent ${pct(g.fadeAt)})`;
    const layers = [
      glow(LEFT_GLOW, "var(--velto-accent-soft)"),
      glow(RIGHT_GLOW, `color-mix(in srgb, var(--velto-accent-2) ${pct(RIGHT_GLOW_STRENGTH)}, transparent)`),
      `linear-gradient(var(--velto-line-faint) 1px, transparent 1px) 0 0 / ${GRID_PX}px ${GRID_PX}px`,
      `linear-gradient(90deg, var(--velto-line-faint) 1px, transparent 1px) 0 0 / ${GRID_PX}px ${GRID_PX}px`,
      "color-mix(in srgb, var(--velto-bg) 55%, transparent)",
    ];
    expect(shell).toContain(`background: ${layers.join(", ")};`);
  });
});

describe("SoftwareBackdrop", () => {
  let recorded: ReturnType<typeof recordingContext>;

  beforeEach(() => {
    recorded = recordingContext();
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(recorded.context as never);
    document.documentElement.style.setProperty("--velto-bg", "#0b1d3a");
  });
  afterEach(() => {
    vi.restoreAllMocks();
    document.documentElement.style.removeProperty("--velto-bg");
  });

  // Each drawing starts with the base over the whole window.
  const paints = () =>
    recorded.calls.filter(
      (c) => c.op === "fillRect" && c.args.join() === [0, 0, window.innerWidth, window.innerHeight].join(),
    );

  it("draws at the window's size and pixel density before the first frame", () => {
    vi.spyOn(window, "devicePixelRatio", "get").mockReturnValue(2);
    const { container } = render(<SoftwareBackdrop />);
    const canvas = container.querySelector("canvas")!;
    expect(canvas).toHaveClass("app-backdrop");
    expect([canvas.width, canvas.height]).toEqual([window.innerWidth * 2, window.innerHeight * 2]);
    expect(recorded.calls.find((c) => c.op === "setTransform")?.args).toEqual([2, 0, 0, 2, 0, 0]);
    expect(paints()).toHaveLength(1);
    expect(paints()[0]).toMatchObject({ args: [0, 0, window.innerWidth, window.innerHeight], fillStyle: "#0b1d3a" });
  });

  it("draws again when the theme or the window's size changes, and stops with the frame", async () => {
    const { unmount } = render(<SoftwareBackdrop />);
    await act(async () => {
      document.documentElement.style.setProperty("--velto-bg", "#04222a");
      document.documentElement.setAttribute("data-theme", "okyanus");
    });
    expect(paints().map((c) => c.fillStyle)).toEqual(["#0b1d3a", "#04222a"]);
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(paints()).toHaveLength(3);
    unmount();
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(paints()).toHaveLength(3);
  });
});
