import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeRecord } from "../../downloads/__tests__/downloadsFixture";
import { DOWNLOAD_PROGRESS_EVENT } from "../../lib/bridge";
import { advance, httpFailure, installNotifyService, type NotifyService } from "../../notify/__tests__/notifyService";
import { makeProfile } from "../../test/profiles";
import { WindowRoot } from "../WindowRoot";
// Loaded on demand in the app; loaded here so that a render finds it at once.
import "../SignedInFrame";

// The signed-in frame on the real downloads store, with the back end's records
// behind the bridge double.

let service: NotifyService;

const downloadsButton = () => screen.getByRole("button", { name: /İndirilenler/ });

beforeEach(() => {
  vi.useFakeTimers();
  service = installNotifyService();
  service.ipc.handle("has_session", true);
  service.ipc.handle("api_get", ({ path }: Record<string, unknown>) => {
    if (path === "/auth/me") return makeProfile();
    throw httpFailure(404);
  });
  service.ipc.handle("download_list", [
    makeRecord("a", { status: "DOWNLOADING", filename: "a.pdf" }),
    makeRecord("b", { status: "COMPLETED", filename: "b.pdf" }),
    makeRecord("c", { status: "PAUSED", filename: "c.pdf" }),
  ]);
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("frame with the downloads store", () => {
  it("pills the running and paused downloads and opens and closes the panel", async () => {
    render(<WindowRoot hash="" />);
    await advance();
    expect(downloadsButton().querySelector(".badge")).toHaveTextContent("2");
    expect(document.querySelector(".downloads-overlay")).toBeNull();

    fireEvent.click(downloadsButton());
    const panel = document.querySelector<HTMLElement>(".downloads-panel")!;
    expect(
      within(panel)
        .getAllByText(/\.pdf$/)
        .map((name) => name.textContent),
    ).toEqual(["a.pdf", "b.pdf", "c.pdf"]);

    await act(async () =>
      service.ipc.emit(DOWNLOAD_PROGRESS_EVENT, makeRecord("a", { status: "COMPLETED", filename: "a.pdf" })),
    );
    expect(downloadsButton().querySelector(".badge")).toHaveTextContent("1");
    expect(within(panel).getAllByText("Tamamlandı")).toHaveLength(2);

    fireEvent.click(within(panel).getByRole("button", { name: "Kapat" }));
    expect(document.querySelector(".downloads-overlay")).toBeNull();
  });

  it("stops following the back end at sign-out", async () => {
    service.ipc.handle("api_post", null);
    render(<WindowRoot hash="" />);
    await advance();
    expect(service.ipc.listenerCount(DOWNLOAD_PROGRESS_EVENT)).toBe(1);
    fireEvent.click(screen.getByRole("button", { name: "Çıkış Yap" }));
    await advance();
    expect(screen.queryByRole("button", { name: /İndirilenler/ })).toBeNull();
    expect(service.ipc.listenerCount(DOWNLOAD_PROGRESS_EVENT)).toBe(0);
  });
});
