import { act, cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { setUpdateState, type UpdateState } from "../../update";
import { UpdatesCard } from "../UpdatesCard";

let ipc: FakeIpc;

beforeEach(() => {
  ipc = installFakeIpc();
  ipc.handle("restart_app", () => new Promise(() => {}));
});

afterEach(() => {
  cleanup();
  setUpdateState({ kind: "idle" });
});

const buttons = () =>
  screen.getAllByRole("button").map((b) => [b.textContent, b.className, (b as HTMLButtonElement).disabled]);
const CHECK = "Güncellemeleri denetle";

describe("update card", () => {
  it.each<[string, UpdateState, string, (string | boolean)[][]]>([
    [
      "idle",
      { kind: "idle" },
      "Yeni sürümler arka planda otomatik indirilip kurulur.",
      [[CHECK, "button-secondary", false]],
    ],
    ["checking", { kind: "checking" }, "Denetleniyor…", [[CHECK, "button-secondary", true]]],
    ["up to date", { kind: "up-to-date" }, "Velto Panel güncel.", [[CHECK, "button-secondary", false]]],
    [
      "downloading, size unknown",
      { kind: "downloading", version: "4.12.0", percent: null },
      "4.12.0 indiriliyor…",
      [[CHECK, "button-secondary", true]],
    ],
    [
      "downloading",
      { kind: "downloading", version: "4.12.0", percent: 75 },
      "4.12.0 indiriliyor (%75)",
      [[CHECK, "button-secondary", true]],
    ],
    [
      "ready",
      { kind: "ready", version: "4.12.0" },
      "4.12.0 kuruldu — uygulamak için yeniden başlatın.",
      [["Yeniden başlat", "button", false]],
    ],
    [
      "error",
      { kind: "error", message: "Güncelleme kurulamadı: imza geçersiz" },
      "Güncelleme kurulamadı: imza geçersiz",
      [[CHECK, "button-secondary", false]],
    ],
  ])("%s", (_name, state, status, expected) => {
    setUpdateState(state);
    render(<UpdatesCard version="4.11.0" />);
    // A failure reads in the error colour, every other state as the muted line.
    const line = screen.getByText(status);
    if (state.kind === "error") expect(line).toHaveClass("error-text");
    expect(line.classList.contains("empty-state")).toBe(state.kind !== "error");
    expect(buttons()).toEqual(expected);
  });

  it("follows the store while shown", () => {
    render(<UpdatesCard version="" />);
    expect(screen.getByText("…").tagName).toBe("STRONG");
    act(() => setUpdateState({ kind: "downloading", version: "4.12.0", percent: 25 }));
    expect(screen.getByText("4.12.0 indiriliyor (%25)")).toBeInTheDocument();
  });

  it("checks on request and restarts once ready", async () => {
    ipc.handleOp("updater:check", null);
    render(<UpdatesCard version="4.11.0" />);
    await userEvent.click(screen.getByRole("button", { name: CHECK }));
    expect(ipc.op).toHaveBeenCalledWith("updater:check", expect.anything());
    expect(await screen.findByText("Velto Panel güncel.")).toBeInTheDocument();

    act(() => setUpdateState({ kind: "ready", version: "4.12.0" }));
    await userEvent.click(screen.getByRole("button", { name: "Yeniden başlat" }));
    expect(ipc.invoke).toHaveBeenCalledWith("restart_app", {});
  });
});
