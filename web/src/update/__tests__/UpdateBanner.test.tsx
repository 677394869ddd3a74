import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";

type Module = typeof import("../index");
let update: Module;
let ipc: FakeIpc;

beforeEach(async () => {
  vi.useFakeTimers();
  vi.resetModules();
  update = await import("../index");
  ipc = installFakeIpc();
  ipc.handle("restart_app", () => new Promise(() => {}));
});

afterEach(() => {
  vi.useRealTimers();
});

const checks = () => ipc.op.mock.calls.filter(([name]) => name === "updater:check").length;

describe("UpdateBanner", () => {
  it("shows nothing until an update is ready, then offers the restart", () => {
    const { UpdateBanner, setUpdateState } = update;
    const { container } = render(<UpdateBanner />);
    act(() => setUpdateState({ kind: "downloading", version: "4.12.0", percent: 50 }));
    expect(container).toBeEmptyDOMElement();

    act(() => setUpdateState({ kind: "ready", version: "4.12.0" }));
    const banner = screen.getByRole("status");
    expect(banner).toHaveClass("card", "fade-in-up");
    expect(banner.querySelector("strong")).toHaveTextContent(/^Velto Panel 4\.12\.0 hazır$/);
    expect(banner).toHaveTextContent("Güncelleme indirildi ve kuruldu.");

    fireEvent.click(screen.getByRole("button", { name: "Yeniden başlat" }));
    expect(ipc.invoke).toHaveBeenCalledWith("restart_app", {});
  });

  it("'Sonra' hides it until the frame mounts again; the state stays ready", () => {
    const { UpdateBanner, setUpdateState, getUpdateState } = update;
    setUpdateState({ kind: "ready", version: "4.12.0" });
    const first = render(<UpdateBanner />);
    fireEvent.click(screen.getByRole("button", { name: "Sonra" }));
    expect(screen.queryByRole("status")).toBeNull();
    expect(getUpdateState()).toEqual({ kind: "ready", version: "4.12.0" });
    first.unmount();

    render(<UpdateBanner />);
    expect(screen.getByRole("status")).toBeInTheDocument();
  });

  it("runs the schedule while mounted and stops it at unmount", async () => {
    ipc.handleOp("updater:check", { version: "4.12.0" });
    ipc.handleOp("updater:download_and_install", null);
    const { unmount } = render(<update.UpdateBanner />);
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(checks()).toBe(1);
    expect(screen.getByRole("status")).toHaveTextContent("Velto Panel 4.12.0 hazır");

    unmount();
    expect(vi.getTimerCount()).toBe(0);
    update.setUpdateState({ kind: "idle" });
    await act(() => vi.advanceTimersByTimeAsync(21_600_000 * 2));
    expect(checks()).toBe(1);
  });
});
