import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { DEFAULT_RIBBON_SEGMENTS, RIBBON_SEGMENTS } from "../preferences";
import { SettingsProvider, useSettings } from "../SettingsProvider";

const wrapper = ({ children }: { children: ReactNode }) => <SettingsProvider>{children}</SettingsProvider>;
const mount = () => renderHook(() => useSettings(), { wrapper });

/** What the other window's write looks like from this window. */
function otherWindowWrites(key: string | null, newValue: string | null) {
  if (key !== null) {
    if (newValue === null) localStorage.removeItem(key);
    else localStorage.setItem(key, newValue);
  }
  act(() => {
    window.dispatchEvent(new StorageEvent("storage", { key, newValue, storageArea: localStorage }));
  });
}

const stored = () => ({
  theme: localStorage.getItem("velto.theme"),
  ribbonVisible: localStorage.getItem("velto.ribbonVisible"),
  ribbonSegments: localStorage.getItem("velto.ribbonSegments"),
  notificationsEnabled: localStorage.getItem("velto.notificationsEnabled"),
  dockMode: localStorage.getItem("velto.dockMode"),
});

describe("preference store at start", () => {
  it("starts from defaults on empty storage and writes every key once", () => {
    const { result } = mount();
    expect(result.current).toMatchObject({
      theme: "blueprint",
      ribbonVisible: true,
      segments: DEFAULT_RIBBON_SEGMENTS,
      notificationsEnabled: true,
      dockMode: false,
      ribbonPinned: false,
    });
    expect(stored()).toEqual({
      theme: "blueprint",
      ribbonVisible: "1",
      ribbonSegments:
        '{"connection":true,"api":true,"latency":true,"speed":true,"session":true,"device":true,"version":true}',
      notificationsEnabled: "1",
      dockMode: "0",
    });
    expect(document.documentElement.getAttribute("data-theme")).toBe("blueprint");
  });

  it('normalises unknown themes, non-"1" flags and partial or unreadable segments', () => {
    localStorage.setItem("velto.theme", "neon");
    localStorage.setItem("velto.ribbonVisible", "true");
    localStorage.setItem("velto.notificationsEnabled", "");
    localStorage.setItem("velto.dockMode", "1");
    localStorage.setItem("velto.ribbonSegments", '{"speed":false,"extra":true}');
    const { result } = mount();
    expect(result.current.theme).toBe("blueprint");
    expect(result.current.ribbonVisible).toBe(false);
    expect(result.current.notificationsEnabled).toBe(false);
    expect(result.current.dockMode).toBe(true);
    expect(result.current.segments).toEqual({ ...DEFAULT_RIBBON_SEGMENTS, speed: false, extra: true });
    expect(stored()).toEqual({
      theme: "blueprint",
      ribbonVisible: "0",
      ribbonSegments:
        '{"connection":true,"api":true,"latency":true,"speed":false,"session":true,"device":true,"version":true,"extra":true}',
      notificationsEnabled: "0",
      dockMode: "1",
    });
  });

  it.each(["{not json", "null", "[false]"])("reads stored segments %s as every item on", (text) => {
    localStorage.setItem("velto.ribbonSegments", text);
    const { result } = mount();
    expect(result.current.segments).toEqual(DEFAULT_RIBBON_SEGMENTS);
    expect(JSON.parse(localStorage.getItem("velto.ribbonSegments")!)).toEqual(DEFAULT_RIBBON_SEGMENTS);
  });

  it("keeps a known stored theme and applies it to the page", () => {
    localStorage.setItem("velto.theme", "okyanus");
    const { result } = mount();
    expect(result.current.theme).toBe("okyanus");
    expect(document.documentElement.getAttribute("data-theme")).toBe("okyanus");
  });

  it("throws outside a provider", () => {
    expect(() => renderHook(() => useSettings())).toThrow("useSettings must be used within SettingsProvider");
  });
});

describe("preference store actions", () => {
  it("writes changes back and flips one segment at a time", () => {
    const { result } = mount();
    act(() => result.current.setTheme("kagit"));
    act(() => result.current.setDockMode(true));
    act(() => result.current.toggleSegment("speed"));
    act(() => result.current.toggleSegment("unknown"));
    expect(document.documentElement.getAttribute("data-theme")).toBe("kagit");
    expect(stored().theme).toBe("kagit");
    expect(stored().dockMode).toBe("1");
    expect(result.current.segments).toEqual({ ...DEFAULT_RIBBON_SEGMENTS, speed: false, unknown: true });
    expect(Object.keys(JSON.parse(stored().ribbonSegments!))).toEqual([...RIBBON_SEGMENTS, "unknown"]);
  });
});

describe("the shell's backdrop", () => {
  it("takes the theme's background at start, on a change here and on one from the other window", () => {
    const ipc = installFakeIpc();
    ipc.handleOp("window:set_backdrop", null);
    const backdrops = () =>
      ipc.op.mock.calls.filter(([name]) => name === "window:set_backdrop").map(([, args]) => args);
    localStorage.setItem("velto.theme", "kagit");
    const { result } = mount();
    expect(backdrops()).toEqual([{ color: "#f7f3e8" }]);

    act(() => result.current.setTheme("okyanus"));
    otherWindowWrites("velto.theme", "orman");
    otherWindowWrites("velto.theme", "neon");
    expect(backdrops()).toEqual([{ color: "#f7f3e8" }, { color: "#04222a" }, { color: "#0e1f14" }]);
  });

  it("keeps the theme working when the shell refuses the backdrop", async () => {
    const ipc = installFakeIpc();
    ipc.failOp("window:set_backdrop", "window:set_backdrop needs a color #rrggbb");
    const { result } = mount();
    act(() => result.current.setTheme("nova"));
    await act(() => Promise.resolve());
    expect(ipc.op).toHaveBeenCalledTimes(2);
    expect(document.documentElement.getAttribute("data-theme")).toBe("nova");
  });
});

describe("storage events from the other window", () => {
  it("adopts a known theme, ignores an unknown one and falls back when the key is removed", () => {
    const { result } = mount();
    otherWindowWrites("velto.theme", "nova");
    expect(result.current.theme).toBe("nova");
    expect(document.documentElement.getAttribute("data-theme")).toBe("nova");

    otherWindowWrites("velto.theme", "neon");
    expect(result.current.theme).toBe("nova");

    otherWindowWrites("velto.theme", null);
    expect(result.current.theme).toBe("blueprint");
    expect(stored().theme).toBe("blueprint");
  });

  it("follows dock mode, notifications and segments but not the in-window strip flag", () => {
    const { result } = mount();
    otherWindowWrites("velto.dockMode", "1");
    otherWindowWrites("velto.notificationsEnabled", "0");
    otherWindowWrites("velto.ribbonSegments", '{"latency":false}');
    otherWindowWrites("velto.ribbonVisible", "0");
    expect(result.current.dockMode).toBe(true);
    expect(result.current.notificationsEnabled).toBe(false);
    expect(result.current.segments.latency).toBe(false);
    expect(result.current.ribbonVisible).toBe(true);

    otherWindowWrites("velto.dockMode", null);
    expect(result.current.dockMode).toBe(false);
  });

  it("ignores a cleared storage (no key)", () => {
    localStorage.setItem("velto.theme", "orman");
    const { result } = mount();
    localStorage.clear();
    otherWindowWrites(null, null);
    expect(result.current.theme).toBe("orman");
  });
});

describe("pinning the strip window", () => {
  let ipc: FakeIpc;
  beforeEach(() => {
    ipc = installFakeIpc();
    ipc.handle("open_ribbon_window", null);
    ipc.handle("close_ribbon_window", null);
    ipc.handleOp("window:list", [{ label: "main" }, { label: "ribbon" }]);
  });

  it("unpins when the strip window is destroyed, and only for that window", async () => {
    const { result } = mount();
    await act(() => result.current.pinRibbon());
    expect(result.current.ribbonPinned).toBe(true);
    expect(ipc.listenerCount("window://destroyed")).toBe(1);

    act(() => ipc.emit("window://destroyed", { label: "other" }));
    expect(result.current.ribbonPinned).toBe(true);

    act(() => ipc.emit("window://destroyed", { label: "ribbon" }));
    expect(result.current.ribbonPinned).toBe(false);
    expect(ipc.listenerCount("window://destroyed")).toBe(0);
  });

  it("registers no listener when the strip window is not listed", async () => {
    ipc.handleOp("window:list", [{ label: "main" }]);
    const { result } = mount();
    await act(() => result.current.pinRibbon());
    expect(result.current.ribbonPinned).toBe(true);
    expect(ipc.listenerCount("window://destroyed")).toBe(0);
  });

  it("stays unpinned and hands NO_MONITOR to the caller when opening fails", async () => {
    ipc.fail("open_ribbon_window", "NO_MONITOR");
    const { result } = mount();
    let failure: unknown;
    await act(async () => {
      failure = await result.current.pinRibbon().catch((e: unknown) => e);
    });
    expect(failure).toBe("NO_MONITOR");
    expect(result.current.ribbonPinned).toBe(false);
    expect(ipc.op).not.toHaveBeenCalledWith("window:list", expect.anything());
  });

  it("unpins through the close command and stays pinned when it fails", async () => {
    const { result } = mount();
    await act(() => result.current.pinRibbon());
    ipc.fail("close_ribbon_window", "NO_STATE");
    await act(async () => {
      await result.current.unpinRibbon().catch(() => undefined);
    });
    expect(result.current.ribbonPinned).toBe(true);

    ipc.handle("close_ribbon_window", null);
    await act(() => result.current.unpinRibbon());
    expect(result.current.ribbonPinned).toBe(false);
  });

  it("ends its window subscriptions when unmounted", async () => {
    const { result, unmount } = mount();
    await act(() => result.current.pinRibbon());
    unmount();
    expect(ipc.listenerCount("window://destroyed")).toBe(0);
  });
});
