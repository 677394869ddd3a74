import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { formatDateTime } from "../../lib/dates";
import { CrashReportsCard } from "../CrashReportsCard";
import {
  deferred,
  httpFailure,
  installAccountService,
  NETWORK_FAILURE,
  renderWithNotify,
  type AccountService,
} from "../../test/accountFixture";

const LIST = "GET /velto-os/crash-reports";

const hang = {
  id: 1,
  title: "Ekran dondu",
  kind: "watchdog",
  deviceName: "Sınıf 5-A",
  version: "2.4.1",
  createdAt: "2025-03-01T09:30:00.000Z",
};
const panic = { ...hang, id: 2, title: "Çekirdek çöktü", kind: "panic", cpu: "Velto V2 · 8 çekirdek" };
const odd = { ...hang, id: 3, title: "Bilinmeyen", kind: "oops" };

let service: AccountService;
let writeText: ReturnType<typeof vi.fn>;

beforeEach(() => {
  service = installAccountService({
    [LIST]: [hang, panic, odd],
    "GET /velto-os/crash-reports/1": { ...hang, log: "watchdog: cpu0 takıldı\nyeniden başlatıldı" },
    "GET /velto-os/crash-reports/2": { ...panic, log: "" },
    "DELETE /velto-os/crash-reports/1": null,
    "DELETE /velto-os/crash-reports/2": null,
    "DELETE /velto-os/crash-reports/3": null,
  });
  writeText = vi.fn(() => Promise.reject(new Error("izin yok")));
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});

const rows = () => [...document.querySelectorAll<HTMLElement>(".device-row")];
const row = (title: string) => rows().find((r) => r.querySelector(".device-name")!.textContent === title)!;
const logButton = (title: string) => within(row(title)).getAllByRole("button")[0];
const log = () => document.querySelector("pre.device-log");
const listLoads = () => service.count(LIST);

async function mount() {
  const view = renderWithNotify(<CrashReportsCard isApprovalDevice />);
  await screen.findByText("Hata Raporları");
  return view;
}

describe("crash reports card", () => {
  it("lists each report with its kind label, device line and optional processor line", async () => {
    await mount();
    expect(screen.getByRole("heading", { name: "Hata Raporları" }).closest(".card")).toHaveClass("fade-in-up");
    const lines = (title: string) => [...row(title).querySelectorAll(".device-meta")].map((m) => m.textContent);
    expect(within(row("Ekran dondu")).getByText("Takılma")).toHaveClass("badge", "muted");
    expect(within(row("Çekirdek çöktü")).getByText("Çekirdek paniği")).toHaveClass("badge", "muted");
    expect(within(row("Bilinmeyen")).getByText("oops")).toHaveClass("badge", "muted");
    expect(lines("Ekran dondu")).toEqual([`Sınıf 5-A · Velto OS 2.4.1 · ${formatDateTime(hang.createdAt)}`]);
    expect(lines("Çekirdek çöktü")).toEqual([
      `Sınıf 5-A · Velto OS 2.4.1 · ${formatDateTime(hang.createdAt)}`,
      "Velto V2 · 8 çekirdek",
    ]);
    expect(
      within(row("Ekran dondu"))
        .getAllByRole("button")
        .map((b) => [b.textContent, b.className]),
    ).toEqual([
      ["Günlüğü göster", "button-secondary button"],
      ["Sil", "button-secondary button"],
    ]);
  });

  it.each([
    ["an empty list", []],
    [
      "a failed list",
      () => {
        throw NETWORK_FAILURE;
      },
    ],
  ])("is absent for %s", async (_name, reply) => {
    service.answer(LIST, reply);
    const view = renderWithNotify(<CrashReportsCard isApprovalDevice />);
    await waitFor(() => expect(listLoads()).toBe(1));
    await act(async () => {});
    expect(view.container).toBeEmptyDOMElement();
  });

  it("sends nothing and shows nothing away from the approval device, and loads once the role arrives", async () => {
    const view = renderWithNotify(<CrashReportsCard isApprovalDevice={false} />);
    view.notify({ event_type: "velto_id.os.crash_reported" });
    await act(async () => {});
    expect(view.container).toBeEmptyDOMElement();
    expect(service.requests()).toEqual([]);

    view.rerender(<CrashReportsCard isApprovalDevice />);
    await screen.findByText("Hata Raporları");
    view.rerender(<CrashReportsCard isApprovalDevice={false} />);
    expect(view.container).toBeEmptyDOMElement();
    expect(service.requests()).toEqual([LIST]);
  });

  it("reloads at once for each crash notification, and for nothing else", async () => {
    const view = await mount();
    view.notify({ event_type: "velto_id.os.crash_reported" });
    view.notify({ event_type: "velto_id.os.crash_reported" });
    view.notify({ event_type: "velto_id.education.password" });
    expect(listLoads()).toBe(3);
    service.answer(LIST, [odd]);
    view.notify({ event_type: "velto_id.os.crash_reported" });
    await waitFor(() => expect(rows()).toHaveLength(1));
  });

  it("opens one log at a time, closes it without a request, and copies a non-empty log", async () => {
    await mount();
    await userEvent.click(logButton("Ekran dondu"));
    await waitFor(() => expect(log()).toHaveTextContent("watchdog: cpu0 takıldı yeniden başlatıldı"));
    expect(log()!.textContent).toBe("watchdog: cpu0 takıldı\nyeniden başlatıldı");
    expect(logButton("Ekran dondu")).toHaveTextContent("Gizle");
    const logCard = log()!.closest(".card")!;
    expect(logCard.previousElementSibling).toBe(row("Ekran dondu"));
    const copy = within(logCard as HTMLElement).getByRole("button", { name: "Günlüğü kopyala" });
    expect(copy.parentElement).toHaveClass("device-actions");
    fireEvent.click(copy);
    expect(writeText).toHaveBeenCalledWith("watchdog: cpu0 takıldı\nyeniden başlatıldı");

    await userEvent.click(logButton("Çekirdek çöktü"));
    await waitFor(() => expect(logButton("Çekirdek çöktü")).toHaveTextContent("Gizle"));
    expect(logButton("Ekran dondu")).toHaveTextContent("Günlüğü göster");
    expect(document.querySelectorAll("pre.device-log")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Günlüğü kopyala" }));
    expect(writeText).toHaveBeenCalledTimes(1);

    const requests = service.requests().length;
    await userEvent.click(logButton("Çekirdek çöktü"));
    expect(log()).toBeNull();
    expect(service.requests()).toHaveLength(requests);
  });

  it("disables every log button while a log loads, and keeps the open log when a load fails", async () => {
    await mount();
    await userEvent.click(logButton("Ekran dondu"));
    await waitFor(() => expect(log()).not.toBeNull());

    const answer = deferred<unknown>();
    service.answer("GET /velto-os/crash-reports/2", () => answer.promise);
    await userEvent.click(logButton("Çekirdek çöktü"));
    for (const title of ["Ekran dondu", "Çekirdek çöktü", "Bilinmeyen"]) expect(logButton(title)).toBeDisabled();
    expect(within(row("Ekran dondu")).getByRole("button", { name: "Sil" })).toBeEnabled();

    await act(async () => answer.reject(httpFailure(404, { error: "NOT_FOUND" })));
    for (const title of ["Ekran dondu", "Çekirdek çöktü", "Bilinmeyen"]) expect(logButton(title)).toBeEnabled();
    expect(logButton("Ekran dondu")).toHaveTextContent("Gizle");
    expect(log()).toHaveTextContent("watchdog");
  });

  it("deletes at once, closes the deleted report's log and reloads; a failed delete changes nothing", async () => {
    await mount();
    await userEvent.click(logButton("Ekran dondu"));
    await waitFor(() => expect(log()).not.toBeNull());

    service.answer("DELETE /velto-os/crash-reports/2", () => {
      throw httpFailure(500);
    });
    await userEvent.click(within(row("Çekirdek çöktü")).getByRole("button", { name: "Sil" }));
    await act(async () => {});
    expect(listLoads()).toBe(1);
    expect(rows()).toHaveLength(3);
    expect(log()).not.toBeNull();

    // The service may still list it for a moment: its log closes all the same.
    await userEvent.click(within(row("Ekran dondu")).getByRole("button", { name: "Sil" }));
    await waitFor(() => expect(listLoads()).toBe(2));
    expect(service.ipc.op).not.toHaveBeenCalled();
    expect(service.ipc.calls("api_delete").at(-1)).toEqual({ path: "/velto-os/crash-reports/1", body: null });
    expect(log()).toBeNull();
    expect(logButton("Ekran dondu")).toHaveTextContent("Günlüğü göster");

    service.answer(LIST, [panic, odd]);
    await userEvent.click(within(row("Bilinmeyen")).getByRole("button", { name: "Sil" }));
    await waitFor(() => expect(rows()).toHaveLength(2));
  });
});

describe("crash reports of the wrong shape", () => {
  it.each([
    ["a log that is an object", { ...hang, log: {} }, ""],
    ["a log that is a list", { ...hang, log: ["a"] }, ""],
    ["a log that is a number", { ...hang, log: 42 }, "42"],
    ["a detail that is not an object", "kayıt", ""],
    ["no detail at all", null, ""],
  ])("%s opens as text instead of failing", async (_name, detail, shown) => {
    service.answer("GET /velto-os/crash-reports/1", detail);
    await mount();
    await userEvent.click(logButton("Ekran dondu"));
    await waitFor(() => expect(log()).not.toBeNull());
    expect(log()!.textContent).toBe(shown);
    fireEvent.click(screen.getByRole("button", { name: "Günlüğü kopyala" }));
    expect(writeText).toHaveBeenCalledTimes(shown === "" ? 0 : 1);
    expect(rows()).toHaveLength(3);
  });

  it("skips list items that are not records", async () => {
    service.answer(LIST, [null, hang, 7, "x", [], {}, { ...panic, id: null }, panic]);
    await mount();
    await waitFor(() => expect(rows()).toHaveLength(2));
  });
});
