import { act, fireEvent, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { DownloadInfo } from "../../lib/types";
import { DownloadsPanel } from "../DownloadsPanel";
import { makeRecord, mountStore } from "./downloadsFixture";

async function mountPanel(list: DownloadInfo[]) {
  const onClose = vi.fn();
  const mounted = await mountStore(list, <DownloadsPanel onClose={onClose} />);
  return { ...mounted, onClose };
}

const rows = () => [...document.querySelectorAll<HTMLElement>(".download-row")];
const fill = (row: HTMLElement) => row.querySelector<HTMLElement>(".download-bar-fill");
const buttons = (row: HTMLElement) =>
  within(row)
    .getAllByRole("button")
    .map((button) => button.textContent);

describe("downloads panel", () => {
  it("says so when there are no downloads", async () => {
    await mountPanel([]);
    expect(screen.getByRole("heading", { name: "İndirilenler" })).toHaveClass("section-title");
    expect(screen.getByText("Henüz bir indirme yok.")).toHaveClass("empty-state");
    expect(rows()).toEqual([]);
  });

  it.each<[DownloadInfo["status"], string, string, boolean, string[]]>([
    ["DOWNLOADING", "İndiriliyor", "muted", true, ["Durdur", "Kaldır"]],
    ["PAUSED", "Duraklatıldı", "muted", true, ["Devam Ettir", "Kaldır"]],
    ["COMPLETED", "Tamamlandı", "success", false, ["Kaldır"]],
    ["FAILED", "Başarısız", "danger", false, ["Devam Ettir", "Kaldır"]],
    ["CANCELLED", "İptal edildi", "muted", false, ["Kaldır"]],
  ])("shows a %s row with its badge, bar and buttons", async (status, label, badgeState, bar, expectedButtons) => {
    await mountPanel([makeRecord("a", { status, filename: "yıllık-rapor-2024.pdf" })]);
    const [row] = rows();
    expect(row).toHaveClass("download-row", "card");
    expect(within(row).getByText("yıllık-rapor-2024.pdf")).toHaveAttribute("title", "yıllık-rapor-2024.pdf");
    expect(within(row).getByText(label)).toHaveClass("badge", badgeState);
    expect(row.querySelector(".download-bar-track") !== null).toBe(bar);
    expect(buttons(row)).toEqual(expectedButtons);
  });

  it("shows a name isolated and without direction controls, so its real end shows", async () => {
    await mountPanel([makeRecord("a", { filename: "fatura\u202efdp.exe" })]);
    const name = rows()[0].querySelector(".download-filename")!;
    expect(name.textContent).toBe("faturafdp.exe");
    expect(name).toHaveAttribute("title", "faturafdp.exe");
    expect(name).toHaveAttribute("dir", "auto");
  });

  it.each<[string, Partial<DownloadInfo>, string | null, string]>([
    ["a quarter", { downloaded_bytes: 512, total_bytes: 2048 }, "25%", "512 B / 2.0 KB"],
    ["a fraction, not rounded", { downloaded_bytes: 3, total_bytes: 8 }, "37.5%", "3 B / 8 B"],
    ["more than announced", { downloaded_bytes: 4096, total_bytes: 2048 }, "100%", "4.0 KB / 2.0 KB"],
    ["nothing yet of a known length", { downloaded_bytes: 0, total_bytes: 1048576 }, "0%", "0 B / 1.0 MB"],
    ["an unknown length", { downloaded_bytes: 1536, total_bytes: null }, null, "1.5 KB"],
    ["an announced length of 0", { downloaded_bytes: 0, total_bytes: 0 }, null, "0 B"],
  ])("draws %s", async (_name, fields, width, size) => {
    await mountPanel([makeRecord("a", fields)]);
    const [row] = rows();
    const bar = fill(row)!;
    if (width === null) {
      expect(bar).toHaveClass("indeterminate");
      expect(bar.style.width).toBe("");
    } else {
      expect(bar).not.toHaveClass("indeterminate");
      expect(bar.style.width).toBe(width);
    }
    expect(row.querySelector(".download-meta")).toHaveTextContent(size);
  });

  it("holds the bar of a paused download of unknown length still", async () => {
    await mountPanel([
      makeRecord("a", { status: "PAUSED", total_bytes: null }),
      makeRecord("b", { total_bytes: null }),
    ]);
    expect(fill(rows()[0])).toHaveClass("indeterminate", "paused");
    expect(fill(rows()[1])).toHaveClass("indeterminate");
    expect(fill(rows()[1])).not.toHaveClass("paused");
  });

  it("adds the error to the size text", async () => {
    await mountPanel([
      makeRecord("a", {
        status: "FAILED",
        downloaded_bytes: 300,
        total_bytes: 2048,
        error: "HTTP 500 Internal Server Error",
      }),
    ]);
    expect(rows()[0].querySelector(".download-meta")).toHaveTextContent(
      "300 B / 2.0 KB · HTTP 500 Internal Server Error",
    );
  });

  it("lists the rows in the store's order", async () => {
    const { emit } = await mountPanel([makeRecord("a", { filename: "a.pdf" }), makeRecord("b", { filename: "b.pdf" })]);
    await emit(makeRecord("c", { filename: "c.pdf" }));
    expect(rows().map((row) => row.querySelector(".download-filename")!.textContent)).toEqual([
      "c.pdf",
      "a.pdf",
      "b.pdf",
    ]);
  });

  it("pauses, resumes and removes through its buttons", async () => {
    const { ipc } = await mountPanel([makeRecord("a", { total_bytes: 4096, downloaded_bytes: 2048 })]);
    ipc.handle("download_pause", makeRecord("a", { status: "PAUSED", total_bytes: 4096, downloaded_bytes: 2048 }));
    ipc.handle("download_resume", makeRecord("a", { total_bytes: 4096, downloaded_bytes: 0 }));
    ipc.handle("download_cancel", null);

    await userEvent.click(screen.getByRole("button", { name: "Durdur" }));
    expect(screen.getByText("Duraklatıldı")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Devam Ettir" }));
    expect(screen.getByText("İndiriliyor")).toBeInTheDocument();
    expect(fill(rows()[0])!.style.width).toBe("0%");
    expect(rows()[0].querySelector(".download-meta")).toHaveTextContent("0 B / 4.0 KB");

    await userEvent.click(screen.getByRole("button", { name: "Kaldır" }));
    expect(ipc.calls("download_cancel")).toEqual([{ id: "a" }]);
    expect(screen.getByText("Henüz bir indirme yok.")).toBeInTheDocument();
  });

  it("changes nothing when an action fails", async () => {
    const { ipc } = await mountPanel([makeRecord("a")]);
    ipc.fail("download_pause", "NOT_FOUND");
    await userEvent.click(screen.getByRole("button", { name: "Durdur" }));
    expect(screen.getByText("İndiriliyor")).toBeInTheDocument();
  });

  it("closes on a press on the overlay or on Kapat, not on one inside the panel", async () => {
    const { onClose } = await mountPanel([makeRecord("a")]);
    const overlay = document.querySelector(".downloads-overlay")!;
    const panel = overlay.querySelector(".downloads-panel.glass-strong")!;
    fireEvent.mouseDown(panel);
    fireEvent.mouseDown(rows()[0]);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(overlay);
    expect(onClose).toHaveBeenCalledTimes(1);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Kapat" })));
    expect(onClose).toHaveBeenCalledTimes(2);
  });
});
