import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { STORAGE_KEYS } from "../../settings/preferences";
import { SettingsProvider } from "../../settings/SettingsProvider";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { makeProfile } from "../../test/profiles";
import { RibbonWindowRoot } from "../RibbonWindowRoot";

let ipc: FakeIpc;

beforeEach(() => {
  vi.useFakeTimers();
  ipc = installFakeIpc();
  ipc.handle("network_probe", { api_online: true, api_latency_ms: 80, download_mbps: 9.5, checked_at_ms: 1 });
  ipc.handle("system_status", {
    wifi_connected: true,
    wifi_name: "Ofis",
    battery_percent: null,
    battery_charging: null,
    has_battery: false,
  });
  ipc.handle("close_ribbon_window", null);
  ipc.handleOp("app:version", "4.11.0");
});

afterEach(() => {
  vi.useRealTimers();
});

async function renderRoot() {
  render(
    <SettingsProvider>
      <RibbonWindowRoot />
    </SettingsProvider>,
  );
  await act(() => vi.advanceTimersByTimeAsync(0));
}

/** A preference change made in the other window, as local storage reports it. */
function changedElsewhere(key: string, value: string) {
  act(() => {
    localStorage.setItem(key, value);
    window.dispatchEvent(new StorageEvent("storage", { key, newValue: value, storageArea: localStorage }));
  });
}

const ribbonTexts = () =>
  [...document.querySelectorAll(".ribbon-set")[0].querySelectorAll(".ribbon-item")].map((el) => el.textContent);

describe("RibbonWindowRoot", () => {
  it("fills the strip with the profile's address and device; closing closes the strip window", async () => {
    ipc.handle("api_get", () => makeProfile({ address: "ayse@velto.example", deviceName: "Dizüstü" }));
    await renderRoot();
    expect(ipc.calls("api_get")).toEqual([{ path: "/auth/me" }]);
    expect(document.querySelector(".ribbon-window > .ribbon")).not.toBeNull();
    expect(ribbonTexts()).toContain("Oturum: ayse@velto.example");
    expect(ribbonTexts()).toContain("Cihaz: Dizüstü");
    fireEvent.click(screen.getByTitle("Sabitlemeyi kaldır"));
    expect(ipc.calls("close_ribbon_window")).toHaveLength(1);
  });

  it("without a profile leaves out only the session and device items, and does not ask again", async () => {
    ipc.fail("api_get", JSON.stringify({ status: 401, body: { error: "UNAUTHORIZED" } }));
    await renderRoot();
    expect(ribbonTexts()).toEqual([
      "İnternet bağlantısı aktif",
      "Velto API: çalışıyor",
      "Gecikme: 80 ms",
      "İndirme hızı: 9.5 Mbps",
      "Velto Panel v4.11.0",
    ]);
    await act(() => vi.advanceTimersByTimeAsync(120_000));
    expect(ipc.calls("api_get")).toHaveLength(1);
    expect(document.querySelector(".ribbon-window")).not.toHaveTextContent(/hata|Sunucu/i);
  });

  it.each([
    [
      "address and device name of the wrong type",
      { current: { eveltoAddress: { a: 1 } }, device: { deviceName: ["x"] } },
    ],
    ["no parts at all", {}],
    ["a text", "profil"],
  ])("with a profile of %s leaves out the session and device items", async (_name, profile) => {
    ipc.handle("api_get", () => profile);
    await renderRoot();
    expect(ribbonTexts()).toContain("Velto Panel v4.11.0");
    expect(ribbonTexts().filter((text) => /^(Oturum|Cihaz):/.test(text ?? ""))).toEqual([]);
  });

  it("switches between strip and dock bar at once when the main window changes dock mode or segments", async () => {
    ipc.handle("api_get", () => makeProfile());
    await renderRoot();
    expect(document.querySelector(".dockbar")).toBeNull();

    changedElsewhere(STORAGE_KEYS.dockMode, "1");
    expect(document.querySelector(".ribbon")).toBeNull();
    expect(document.querySelector(".ribbon-window > .dockbar")).not.toBeNull();
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(document.querySelector(".dockbar-items")).toHaveTextContent("📶 Ofis");
    fireEvent.click(screen.getByTitle("Sabitlemeyi kaldır"));
    expect(ipc.calls("close_ribbon_window")).toHaveLength(1);

    changedElsewhere(STORAGE_KEYS.dockMode, "0");
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(document.querySelector(".ribbon-window > .ribbon")).not.toBeNull();
    changedElsewhere(STORAGE_KEYS.ribbonSegments, JSON.stringify({ connection: false, api: false }));
    expect(ribbonTexts()[0]).toBe("Gecikme: 80 ms");
    // The profile is not asked again for a switch.
    expect(ipc.calls("api_get")).toHaveLength(1);
  });
});
