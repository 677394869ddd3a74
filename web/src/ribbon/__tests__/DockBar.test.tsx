import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { SystemStatus } from "../../lib/types";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { DockBar } from "../DockBar";
import { dockDateText } from "../ribbonItems";

let ipc: FakeIpc;

const STATUS: SystemStatus = {
  wifi_connected: true,
  wifi_name: "Ev-Ağı",
  battery_percent: 82,
  battery_charging: false,
  has_battery: true,
};

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 2, 5, 9, 4, 7));
  ipc = installFakeIpc();
});

afterEach(() => {
  vi.useRealTimers();
});

async function renderBar(onClose = vi.fn()) {
  const view = render(<DockBar onClose={onClose} />);
  await act(() => vi.advanceTimersByTimeAsync(0));
  return view;
}

/** The items as "class|text". */
const items = () =>
  [...document.querySelectorAll(".dockbar-items > span")].map((el) => `${el.className}|${el.textContent}`);

describe("DockBar items", () => {
  it.each<[string, Partial<SystemStatus>, string, string | null]>([
    ["connected, on battery", {}, "dockbar-item|📶 Ev-Ağı", "dockbar-item|🔋 82%"],
    ["charging", { battery_charging: true }, "dockbar-item|📶 Ev-Ağı", "dockbar-item|🔌 82%"],
    ["charging unknown", { battery_charging: null }, "dockbar-item|📶 Ev-Ağı", "dockbar-item|🔋 82%"],
    ["no percent", { battery_percent: null }, "dockbar-item|📶 Ev-Ağı", "dockbar-item|🔋 —%"],
    ["no battery", { has_battery: false }, "dockbar-item|📶 Ev-Ağı", null],
    ["connected without a name", { wifi_name: null }, "dockbar-item|📶 Bağlı", "dockbar-item|🔋 82%"],
    ["connected with an empty name", { wifi_name: "" }, "dockbar-item|📶 ", "dockbar-item|🔋 82%"],
    [
      "not connected",
      { wifi_connected: false, wifi_name: null },
      "dockbar-item muted|Bağlı değil",
      "dockbar-item|🔋 82%",
    ],
  ])("%s", async (_name, overrides, wifi, battery) => {
    ipc.handle("system_status", { ...STATUS, ...overrides });
    await renderBar();
    const expected = [wifi, ...(battery === null ? [] : [battery])];
    expect(items().slice(0, expected.length)).toEqual(expected);
    expect(items()).toHaveLength(expected.length + 2);
  });

  it("before the first answer shows Wi-Fi muted as not connected, the date and the clock", async () => {
    ipc.handle("system_status", () => new Promise(() => {}));
    await renderBar();
    expect(items()).toEqual([
      "dockbar-item muted|Bağlı değil",
      "dockbar-item muted|5 Mar Per",
      "dockbar-item dockbar-clock|09:04:07",
    ]);
    expect(document.querySelector(".dockbar")).toHaveAttribute("data-velto-drag-region");
    expect(document.querySelector(".dockbar-brand")).toHaveTextContent("Velto");
  });

  it("ticks the clock every second and closes through the button", async () => {
    ipc.handle("system_status", STATUS);
    const onClose = vi.fn();
    await renderBar(onClose);
    // A tick changes the clock's text and nothing else in the bar: the rest
    // is not laid out or painted again each second.
    const changed: Node[] = [];
    const observer = new MutationObserver((records) => changed.push(...records.map((r) => r.target)));
    observer.observe(document.querySelector(".dockbar")!, {
      subtree: true,
      childList: true,
      characterData: true,
      attributes: true,
    });
    await act(() => vi.advanceTimersByTimeAsync(1000));
    changed.push(...observer.takeRecords().map((r) => r.target));
    observer.disconnect();
    expect(items().at(-1)).toBe("dockbar-item dockbar-clock|09:04:08");
    expect(changed.length).toBeGreaterThan(0);
    expect(changed.filter((node) => !document.querySelector(".dockbar-clock")!.contains(node))).toEqual([]);
    fireEvent.click(screen.getByTitle("Sabitlemeyi kaldır"));
    expect(onClose).toHaveBeenCalledOnce();
  });

  it("turns the date at midnight", async () => {
    vi.setSystemTime(new Date(2026, 2, 5, 23, 59, 59));
    ipc.handle("system_status", STATUS);
    await renderBar();
    expect(items().slice(-2)).toEqual(["dockbar-item muted|5 Mar Per", "dockbar-item dockbar-clock|23:59:59"]);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(items().slice(-2)).toEqual(["dockbar-item muted|6 Mar Cum", "dockbar-item dockbar-clock|00:00:00"]);
  });
});

describe("DockBar status query", () => {
  it("asks every 30 s on a fixed interval; a failure keeps the last status; unmount stops both timers", async () => {
    ipc.handle("system_status", STATUS);
    const { unmount } = await renderBar();
    const queries = () => ipc.calls("system_status").length;
    expect(queries()).toBe(1);

    ipc.fail("system_status", "system_status failed");
    await act(() => vi.advanceTimersByTimeAsync(29_999));
    expect(queries()).toBe(1);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(queries()).toBe(2);
    expect(items().slice(0, 2)).toEqual(["dockbar-item|📶 Ev-Ağı", "dockbar-item|🔋 82%"]);

    // Not chained to the answer: a query that never answers does not delay the next.
    ipc.handle("system_status", () => new Promise(() => {}));
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    await act(() => vi.advanceTimersByTimeAsync(30_000));
    expect(queries()).toBe(4);

    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("DockBar date", () => {
  // Our own short names, not the engine's tr-TR data (whose short month may be
  // the full name): every month and every weekday once, in local time.
  it.each<[Date, string]>([
    [new Date(2026, 0, 1), "1 Oca Per"],
    [new Date(2026, 0, 2), "2 Oca Cum"],
    [new Date(2026, 0, 4, 23, 59), "4 Oca Paz"],
    [new Date(2026, 1, 2), "2 Şub Pzt"],
    [new Date(2026, 2, 3), "3 Mar Sal"],
    [new Date(2026, 3, 4), "4 Nis Cmt"],
    [new Date(2026, 4, 5), "5 May Sal"],
    [new Date(2026, 5, 6), "6 Haz Cmt"],
    [new Date(2026, 6, 7), "7 Tem Sal"],
    [new Date(2026, 7, 8), "8 Ağu Cmt"],
    [new Date(2026, 8, 9), "9 Eyl Çar"],
    [new Date(2026, 9, 10), "10 Eki Cmt"],
    [new Date(2026, 10, 11), "11 Kas Çar"],
    [new Date(2026, 11, 14, 23, 59), "14 Ara Pzt"],
  ])("%s reads %s", (date, text) => {
    expect(dockDateText(date)).toBe(text);
  });
});
