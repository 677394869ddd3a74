import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NetworkProbeResult } from "../../lib/types";
import { STORAGE_KEYS } from "../../settings/preferences";
import { SettingsProvider } from "../../settings/SettingsProvider";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { RibbonStrip, type RibbonStripProps } from "../RibbonStrip";

let ipc: FakeIpc;

function probe(overrides: Partial<NetworkProbeResult> = {}): NetworkProbeResult {
  return { api_online: true, api_latency_ms: 120, download_mbps: 12.3, checked_at_ms: 1, ...overrides };
}

/** Probe answers the test releases one by one. */
function heldProbes() {
  const pending: Array<{ resolve: (value: unknown) => void; reject: (err: unknown) => void }> = [];
  ipc.handle("network_probe", () => new Promise((resolve, reject) => pending.push({ resolve, reject })));
  return pending;
}

beforeEach(() => {
  vi.useFakeTimers();
  ipc = installFakeIpc();
  ipc.handleOp("app:version", "4.11.0");
});

afterEach(() => {
  vi.useRealTimers();
});

async function renderRibbon(props: RibbonStripProps = {}) {
  const view = render(
    <SettingsProvider>
      <RibbonStrip {...props} />
    </SettingsProvider>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
  return view;
}

/** The items of the first copy of the set, as "class|text". */
function items(): string[] {
  const set = document.querySelector(".ribbon-set")!;
  return [...set.querySelectorAll(".ribbon-item")].map((item) => `${item.className}|${item.textContent}`);
}

const probes = () => ipc.calls("network_probe").length;

describe("RibbonStrip items", () => {
  it("shows every item in order, each followed by a separator but the version, twice in the track", async () => {
    ipc.handle("network_probe", probe());
    await renderRibbon({ deviceName: "Çalışma Masası", eveltoAddress: "ihsan@velto.example" });
    expect(items()).toEqual([
      "ribbon-item ok|İnternet bağlantısı aktif",
      "ribbon-item ok|Velto API: çalışıyor",
      "ribbon-item ok|Gecikme: 120 ms",
      "ribbon-item|İndirme hızı: 12.3 Mbps",
      "ribbon-item|Oturum: ihsan@velto.example",
      "ribbon-item|Cihaz: Çalışma Masası",
      "ribbon-item|Velto Panel v4.11.0",
    ]);
    const sets = document.querySelectorAll(".ribbon-track > .ribbon-set");
    expect(sets).toHaveLength(2);
    expect(sets[1].innerHTML).toBe(sets[0].innerHTML);
    const set = sets[0];
    expect(set.querySelectorAll(".ribbon-sep")).toHaveLength(6);
    expect(set.lastElementChild).toHaveTextContent("Velto Panel v4.11.0");
    expect(set.querySelector(".ribbon-sep")).toHaveTextContent("◆");
    expect(set.querySelector(".ribbon-item")!.querySelector("strong")).toBeNull();
    expect(set.querySelectorAll("strong")[0]).toHaveTextContent("çalışıyor");
    expect(set.querySelector(".ribbon-item .ribbon-dot")).not.toBeNull();
    expect(document.querySelector(".ribbon")).toHaveAttribute("data-velto-drag-region");
    expect(document.querySelector(".ribbon-close")).toBeNull();
  });

  it.each<[string, Partial<NetworkProbeResult>, string, string]>([
    [
      "400 ms is warn",
      { api_latency_ms: 400 },
      "ribbon-item warn|Gecikme: 400 ms",
      "ribbon-item|İndirme hızı: 12.3 Mbps",
    ],
    [
      "401 ms is bad",
      { api_latency_ms: 401 },
      "ribbon-item bad|Gecikme: 401 ms",
      "ribbon-item|İndirme hızı: 12.3 Mbps",
    ],
    ["150 ms is ok", { api_latency_ms: 150 }, "ribbon-item ok|Gecikme: 150 ms", "ribbon-item|İndirme hızı: 12.3 Mbps"],
    [
      "no latency is a bad dash",
      { api_latency_ms: 0 },
      "ribbon-item bad|Gecikme: —",
      "ribbon-item|İndirme hızı: 12.3 Mbps",
    ],
    [
      "zero speed is still measuring",
      { download_mbps: 0 },
      "ribbon-item ok|Gecikme: 120 ms",
      "ribbon-item|İndirme hızı: ölçülüyor…",
    ],
    ["12.0 reads 12", { download_mbps: 12.0 }, "ribbon-item ok|Gecikme: 120 ms", "ribbon-item|İndirme hızı: 12 Mbps"],
  ])("%s", async (_name, reply, latency, speed) => {
    ipc.handle("network_probe", probe(reply));
    await renderRibbon();
    expect(items()).toContain(latency);
    expect(items()).toContain(speed);
  });

  it("an offline answer reads unreachable in the bad colour", async () => {
    ipc.handle("network_probe", probe({ api_online: false, api_latency_ms: 0, download_mbps: 0 }));
    await renderRibbon();
    expect(items().slice(0, 2)).toEqual(["ribbon-item bad|Bağlantı yok", "ribbon-item bad|Velto API: erişilemiyor"]);
  });

  it("shows only the enabled segments; all off leaves an empty track and the close button", async () => {
    ipc.handle("network_probe", probe());
    localStorage.setItem(STORAGE_KEYS.ribbonSegments, JSON.stringify({ latency: false, speed: false, session: false }));
    const { unmount } = await renderRibbon({ deviceName: "Masa", eveltoAddress: "a@velto.example" });
    expect(items().map((item) => item.split("|")[1])).toEqual([
      "İnternet bağlantısı aktif",
      "Velto API: çalışıyor",
      "Cihaz: Masa",
      "Velto Panel v4.11.0",
    ]);
    unmount();

    const off = Object.fromEntries(
      ["connection", "api", "latency", "speed", "session", "device", "version"].map((k) => [k, false]),
    );
    localStorage.setItem(STORAGE_KEYS.ribbonSegments, JSON.stringify(off));
    const onClose = vi.fn();
    await renderRibbon({ deviceName: "Masa", eveltoAddress: "a@velto.example", onClose });
    expect(document.querySelectorAll(".ribbon-set")).toHaveLength(2);
    expect(document.querySelector(".ribbon-track")).toHaveTextContent(/^$/);
    const close = screen.getByTitle("Sabitlemeyi kaldır");
    expect(close).toHaveClass("ribbon-close");
    expect(close).toHaveTextContent("×");
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("leaves out the session and device items without an address or a device name", async () => {
    ipc.handle("network_probe", probe());
    await renderRibbon({ deviceName: "", eveltoAddress: undefined });
    expect(items().some((item) => item.includes("Oturum") || item.includes("Cihaz"))).toBe(false);
  });

  it("shows an empty version until the shell answers, and when it cannot", async () => {
    ipc.handle("network_probe", probe());
    ipc.failOp("app:version", "app:version is not supported");
    await renderRibbon();
    expect(items().at(-1)).toBe("ribbon-item|Velto Panel v");
  });
});

describe("RibbonStrip probe loop", () => {
  it("probes at mount, then 25 s after each answer; a probe in flight reads 'checking' and keeps the figures", async () => {
    const pending = heldProbes();
    await renderRibbon();
    expect(probes()).toBe(1);
    expect(items().slice(0, 4)).toEqual([
      "ribbon-item warn|Bağlantı kontrol ediliyor…",
      "ribbon-item warn|Velto API: kontrol ediliyor",
      "ribbon-item bad|Gecikme: —",
      "ribbon-item|İndirme hızı: ölçülüyor…",
    ]);

    // A long probe: nothing else starts while it runs.
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    expect(probes()).toBe(1);
    await act(async () => pending[0].resolve(probe()));
    expect(items()[0]).toBe("ribbon-item ok|İnternet bağlantısı aktif");

    await act(() => vi.advanceTimersByTimeAsync(24_999));
    expect(probes()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(probes()).toBe(2);
    expect(items().slice(0, 4)).toEqual([
      "ribbon-item warn|Bağlantı kontrol ediliyor…",
      "ribbon-item warn|Velto API: kontrol ediliyor",
      "ribbon-item ok|Gecikme: 120 ms",
      "ribbon-item|İndirme hızı: 12.3 Mbps",
    ]);

    // A failure keeps the last figures and also schedules the next probe.
    await act(async () => pending[1].reject("network_probe failed: boom"));
    expect(items().slice(0, 4)).toEqual([
      "ribbon-item bad|Bağlantı yok",
      "ribbon-item bad|Velto API: erişilemiyor",
      "ribbon-item ok|Gecikme: 120 ms",
      "ribbon-item|İndirme hızı: 12.3 Mbps",
    ]);
    await act(() => vi.advanceTimersByTimeAsync(25_000));
    expect(probes()).toBe(3);
  });

  it("stops at unmount: no further probe, and a late answer is dropped", async () => {
    const pending = heldProbes();
    const { unmount } = await renderRibbon();
    await act(async () => pending[0].resolve(probe()));
    unmount();
    expect(vi.getTimerCount()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(100_000));
    expect(probes()).toBe(1);
  });

  it("probes nothing while its window is hidden or minimised, and at once when it is shown again", async () => {
    ipc.handle("network_probe", probe());
    await renderRibbon();
    expect(probes()).toBe(1);
    await act(async () => ipc.emit("window://visibility", { shown: false }));
    expect(vi.getTimerCount()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(100_000));
    expect(probes()).toBe(1);
    await act(async () => ipc.emit("window://visibility", { shown: true }));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(probes()).toBe(2);
    await act(() => vi.advanceTimersByTimeAsync(25_000));
    expect(probes()).toBe(3);
  });

  it("hidden and shown again while a probe is out: that probe's answer serves, never two at once", async () => {
    const pending = heldProbes();
    await renderRibbon();
    await act(async () => ipc.emit("window://visibility", { shown: false }));
    await act(async () => ipc.emit("window://visibility", { shown: true }));
    expect(probes()).toBe(1);
    await act(async () => pending[0].resolve(probe({ api_latency_ms: 77 })));
    expect(items()).toContain("ribbon-item ok|Gecikme: 77 ms");
    expect(probes()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(25_000));
    expect(probes()).toBe(2);
  });

  it("an answer that arrives after unmount is dropped and schedules nothing", async () => {
    const pending = heldProbes();
    const { unmount } = await renderRibbon();
    unmount();
    await act(async () => pending[0].resolve(probe()));
    expect(vi.getTimerCount()).toBe(0);
    await act(() => vi.advanceTimersByTimeAsync(100_000));
    expect(probes()).toBe(1);
  });
});
