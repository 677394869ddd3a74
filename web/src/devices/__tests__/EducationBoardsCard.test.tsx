import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { formatDateTime } from "../../lib/dates";
import { EducationBoardsCard } from "../EducationBoardsCard";
import { maskedPassword } from "../osDevices";
import {
  advance,
  deferred,
  installAccountService,
  NETWORK_FAILURE,
  renderWithNotify,
  withFakeTimers,
  type AccountService,
} from "../../test/accountFixture";

const LIST = "GET /velto-os/education/boards";
const EXPLANATION =
  'Velto OS sınıf tahtalarının Education parolası yalnızca hesabın ana onay cihazında görünür. Bu bilgisayarda görmek için aşağıdaki listeden bu cihazda "Onay Cihazı Yap"a basın.';

const base = {
  sinif: "9-B",
  kurumKodu: "34001",
  locked: true,
  deviceName: "Tahta 1",
  lastSeenAt: "2025-03-01T09:30:00.000Z",
};
const boardLong = { ...base, id: 1, password: "a".repeat(20) };
const boardShort = { ...base, id: 2, sinif: "", kurumKodu: "", locked: false, deviceName: "Tahta 2", password: "ab" };
const boardNone = { ...base, id: 3, sinif: "10-A", deviceName: "Tahta 3" };

let service: AccountService;
let writeText: ReturnType<typeof vi.fn>;

beforeEach(() => {
  service = installAccountService({ [LIST]: [boardLong, boardShort, boardNone] });
  writeText = vi.fn(() => Promise.resolve());
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});

const rows = () => [...document.querySelectorAll<HTMLElement>(".device-row")];
const rowOf = (deviceName: string) =>
  rows().find((r) => r.querySelector(".device-meta")!.textContent!.startsWith(deviceName))!;
const password = (deviceName: string) => rowOf(deviceName).querySelector("code")!.textContent;
const button = (deviceName: string, name: string) => within(rowOf(deviceName)).getByRole("button", { name });
const emptyLine = () => document.querySelector(".empty-state")?.textContent;

async function mount() {
  const view = renderWithNotify(<EducationBoardsCard isApprovalDevice />);
  await waitFor(() => expect(rows()).toHaveLength(3));
  return view;
}

describe("education boards card", () => {
  it("explains where the passwords are seen and sends nothing away from the approval device", async () => {
    const view = renderWithNotify(<EducationBoardsCard isApprovalDevice={false} />);
    view.notify({ event_type: "velto_id.education.password" });
    await act(async () => {});
    const card = screen.getByRole("heading", { name: "Education Tahtaları" }).closest(".card")!;
    expect(card).toHaveClass("fade-in-up");
    expect(screen.getByText(EXPLANATION)).toHaveClass("empty-state");
    expect(card.querySelectorAll(".empty-state")).toHaveLength(1);
    expect(service.requests()).toEqual([]);
  });

  it("shows the loading line, then the empty-list line for an empty or failed list", async () => {
    const answer = deferred<unknown>();
    service.answer(LIST, () => answer.promise);
    const view = renderWithNotify(<EducationBoardsCard isApprovalDevice />);
    expect(emptyLine()).toBe("Yükleniyor…");
    await act(async () => answer.resolve([]));
    const empty = emptyLine();
    expect(empty).toMatch(/Education sürümü/);

    service.answer(LIST, [boardNone]);
    view.notify({ event_type: "velto_id.education.password" });
    await waitFor(() => expect(rows()).toHaveLength(1));
    service.answer(LIST, () => {
      throw NETWORK_FAILURE;
    });
    view.notify({ event_type: "velto_id.education.password" });
    await waitFor(() => expect(rows()).toHaveLength(0));
    expect(emptyLine()).toBe(empty);
  });

  it("shows each board's class, institution, lock state, last sighting and masked password", async () => {
    await mount();
    const names = (deviceName: string) =>
      [...rowOf(deviceName).querySelector(".device-name-row")!.children].map((c) => [c.textContent, c.className]);
    expect(names("Tahta 1")).toEqual([
      ["9-B", "device-name"],
      ["Kurum 34001", "badge muted"],
      ["Kilitli", "badge"],
    ]);
    expect(names("Tahta 2")).toEqual([
      ["Sınıf girilmedi", "device-name"],
      ["Kurum —", "badge muted"],
      ["Açık", "badge success"],
    ]);
    const meta = [...rowOf("Tahta 1").querySelectorAll(".device-meta")].map((m) => m.textContent);
    expect(meta).toEqual([
      `Tahta 1 · Son görülme: ${formatDateTime(base.lastSeenAt)}`,
      `Education parolası: ${"•".repeat(12)}`,
    ]);
    expect([password("Tahta 1"), password("Tahta 2"), password("Tahta 3")]).toEqual(["•".repeat(12), "••••", "••••"]);
    expect(button("Tahta 1", "Göster")).toHaveClass("button-secondary", "button");
    expect(button("Tahta 1", "Kopyala")).toHaveClass("button-secondary", "button");
  });

  it.each([
    [undefined, 4],
    [null, 4],
    ["", 4],
    ["abcd", 4],
    ["abcdefgh", 8],
    ["x".repeat(12), 12],
    ["x".repeat(13), 12],
  ])("masks %j with %i bullets", (value, bullets) => {
    expect(maskedPassword(value)).toBe("•".repeat(bullets));
  });

  it("reveals and hides a password, shows — for a board without one, and copies only a present password", async () => {
    await mount();
    await userEvent.click(button("Tahta 2", "Göster"));
    expect(password("Tahta 2")).toBe("ab");
    expect(button("Tahta 2", "Gizle")).toBeInTheDocument();
    expect(password("Tahta 1")).toBe("•".repeat(12));

    await userEvent.click(button("Tahta 3", "Göster"));
    expect(password("Tahta 3")).toBe("—");
    expect(button("Tahta 3", "Kopyala")).toBeDisabled();

    fireEvent.click(button("Tahta 1", "Kopyala"));
    expect(writeText).toHaveBeenCalledWith("a".repeat(20));

    await userEvent.click(button("Tahta 2", "Gizle"));
    expect(password("Tahta 2")).toBe("••••");
  });

  it("keeps revealed passwords across a reload on a burst of device signals", async () => {
    await withFakeTimers(async () => {
      const view = await mount();
      fireEvent.click(button("Tahta 2", "Göster"));
      service.answer(LIST, [boardShort, { ...boardLong, password: "yeni-parola" }]);
      view.signal("velto_id.devices");
      view.signal("velto_id.devices");
      view.signal("velto_id.approvals");
      await advance(300);
      expect(service.count(LIST)).toBe(2);
      expect(rows()).toHaveLength(2);
      expect(password("Tahta 2")).toBe("ab");
      expect(password("Tahta 1")).toBe("•".repeat(11));
    });
  });
});

describe("boards of the wrong shape", () => {
  it.each([
    ["an object", { text: "gizli" }, "—", "••••"],
    ["a list", ["gizli"], "—", "••••"],
    ["a boolean", true, "—", "••••"],
    ["a number", 123456, "123456", "••••••"],
  ])("a password that is %s shows as text or as none", async (_name, value, revealed, masked) => {
    service.answer(LIST, [{ ...boardNone, password: value }]);
    renderWithNotify(<EducationBoardsCard isApprovalDevice />);
    await waitFor(() => expect(rows()).toHaveLength(1));
    expect(password("Tahta 3")).toBe(masked);
    await userEvent.click(button("Tahta 3", "Göster"));
    expect(password("Tahta 3")).toBe(revealed);
    const copy = button("Tahta 3", "Kopyala");
    if (revealed === "—") {
      expect(copy).toBeDisabled();
    } else {
      fireEvent.click(copy);
      expect(writeText).toHaveBeenCalledWith(revealed);
    }
  });

  it("shows an institution code of the wrong type as none and skips items that are not records", async () => {
    service.answer(LIST, [null, { ...boardNone, kurumKodu: { kod: 1 } }, "tahta", [], {}, { ...boardNone, id: null }]);
    renderWithNotify(<EducationBoardsCard isApprovalDevice />);
    await waitFor(() => expect(rows()).toHaveLength(1));
    expect(within(rowOf("Tahta 3")).getByText("Kurum —")).toHaveClass("badge", "muted");
  });
});
