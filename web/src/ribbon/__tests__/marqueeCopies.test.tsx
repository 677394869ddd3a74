import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsProvider } from "../../settings/SettingsProvider";
import { installFakeIpc } from "../../test/fakeIpc";
import { RibbonStrip } from "../RibbonStrip";

// jsdom lays nothing out: the strip's and the item set's widths are given
// here, and the observer reports their changes when the test says so.
let stripWidth: number;
let setWidth: number;
let observers: Array<{ callback: ResizeObserverCallback; targets: Element[] }>;

class FakeResizeObserver {
  private entry: { callback: ResizeObserverCallback; targets: Element[] };
  constructor(callback: ResizeObserverCallback) {
    this.entry = { callback, targets: [] };
    observers.push(this.entry);
  }
  observe(target: Element) {
    this.entry.targets.push(target);
  }
  unobserve() {}
  disconnect() {
    observers = observers.filter((o) => o !== this.entry);
  }
}

/** The widths change and every observer of a strip or a set hears of it. */
function resize(strip: number, set: number) {
  stripWidth = strip;
  setWidth = set;
  act(() => {
    for (const o of observers) o.callback([], o as unknown as ResizeObserver);
  });
}

beforeEach(() => {
  vi.useFakeTimers();
  observers = [];
  vi.stubGlobal("ResizeObserver", FakeResizeObserver);
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(function (this: HTMLElement) {
    return this.classList.contains("ribbon") ? stripWidth : 0;
  });
  vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
    const width = this.classList.contains("ribbon-set") ? setWidth : 0;
    return { x: 0, y: 0, top: 0, left: 0, bottom: 0, right: width, width, height: 0, toJSON: () => ({}) };
  });
  const ipc = installFakeIpc();
  ipc.handle("network_probe", () => new Promise(() => undefined));
  ipc.handleOp("app:version", "4.11.0");
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

async function renderStrip(strip: number, set: number) {
  stripWidth = strip;
  setWidth = set;
  render(
    <SettingsProvider>
      <RibbonStrip deviceName="Çalışma Masası" eveltoAddress="ihsan@velto.example" />
    </SettingsProvider>,
  );
  // The version's answer arrives.
  await act(() => vi.advanceTimersByTimeAsync(0));
}

/** The track's copies: how many, which are hidden from assistive technology, and what the glide divides by. */
function track() {
  const el = document.querySelector<HTMLElement>(".ribbon-track")!;
  const sets = [...el.querySelectorAll(":scope > .ribbon-set")];
  return {
    copies: sets.length,
    hidden: sets.map((s) => s.getAttribute("aria-hidden") === "true"),
    alike: sets.every((s) => s.innerHTML === sets[0].innerHTML),
    glide: el.style.getPropertyValue("--ribbon-copies"),
  };
}

describe("the marquee's copies of the item set", () => {
  it.each([
    // strip, set → copies: the track reaches one set plus the strip's width.
    ["a strip narrower than the set", 960, 1384, 2],
    ["a strip as wide as the set", 1384, 1384, 2],
    ["a wide pinned strip", 1680, 1384, 3],
    ["a strip exactly twice the set", 2768, 1384, 3],
    ["a very wide screen", 3840, 1384, 4],
    ["few segments on a wide strip", 1680, 210, 9],
    ["all segments off (an empty set)", 1680, 0, 2],
  ])("%s: %i px over a set of %i px takes %i copies", async (_name, strip, set, copies) => {
    await renderStrip(strip, set);
    expect(track()).toEqual({
      copies,
      hidden: Array.from({ length: copies }, (_, i) => i > 0),
      alike: true,
      glide: String(copies),
    });
  });

  it("follows the strip and the set as they change width", async () => {
    await renderStrip(960, 1384);
    expect(track().copies).toBe(2);
    // The window widened.
    resize(1680, 1384);
    expect(track()).toMatchObject({ copies: 3, alike: true, glide: "3" });
    // Segments switched off: a narrower set.
    resize(1680, 500);
    expect(track()).toMatchObject({ copies: 5, alike: true, glide: "5" });
    // Narrowed again.
    resize(900, 1384);
    expect(track()).toMatchObject({ copies: 2, alike: true, glide: "2" });
  });
});
