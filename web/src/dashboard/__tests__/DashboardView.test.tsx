import { act, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { formatDateTime } from "../../lib/dates";
import type { Me } from "../../lib/types";
import { makeProfile } from "../../test/profiles";
import { PENDING_LOGINS_PATH, PENDING_RESETS_PATH } from "../../lib/apiPaths";
import { DashboardView } from "../DashboardView";
import {
  advance,
  deferred,
  installAccountService,
  NETWORK_FAILURE,
  renderWithNotify,
  withFakeTimers,
  type AccountService,
  type NotifyState,
} from "../../test/accountFixture";

const auth = vi.hoisted(() => ({ me: null as Me | null }));
vi.mock("../../auth/AuthProvider", () => ({ useAuth: () => ({ me: auth.me }) }));

const MAIL_COUNT = "GET /mail/inbox/unread-count";
const RESETS = `GET ${PENDING_RESETS_PATH}`;
const LOGINS = `GET ${PENDING_LOGINS_PATH}`;

let service: AccountService;

beforeEach(() => {
  auth.me = makeProfile();
  service = installAccountService({
    [MAIL_COUNT]: { count: 5 },
    [RESETS]: [{ id: 1 }],
    [LOGINS]: [{ id: 1 }, { id: 2 }],
  });
});

type ProfileOverrides = Omit<Partial<Me>, "current" | "device"> & {
  current?: Partial<Me["current"]>;
  device?: Partial<Me["device"]>;
};

function profile(overrides: ProfileOverrides = {}): Me {
  const base = makeProfile();
  return {
    ...base,
    ...overrides,
    current: { ...base.current, ...overrides.current },
    device: { ...base.device, ...overrides.device },
  };
}

const approvalDevice = () => profile({ device: { isApprovalDevice: true } });

function mount(notify: NotifyState = {}) {
  return renderWithNotify(<DashboardView />, notify);
}

/** The counters as label → value, in order. */
function counters(): [string, string][] {
  return [...document.querySelectorAll(".dashboard-counters .info-tile")].map((tile) => [
    tile.querySelector(".info-tile-label")!.textContent!,
    tile.querySelector(".info-tile-value")!.textContent!,
  ]);
}

/** The tiles of one card as label → value text, in order. */
function tiles(cardTitle: string): [string, string][] {
  const card = screen.getByRole("heading", { name: cardTitle }).closest(".card") as HTMLElement;
  return [...card.querySelectorAll(".info-tile")].map((tile) => [
    tile.querySelector(".info-tile-label")!.textContent!,
    tile.querySelector(".info-tile-value")!.textContent!,
  ]);
}

const settle = () => act(async () => {});

describe("dashboard profile", () => {
  it("greets with the address and lays out the account, this device and no linked identities", async () => {
    auth.me = profile({ current: { accountType: "BIREYSEL", locale: "tr", createdAt: "2024-03-01T10:00:00Z" } });
    mount();
    await settle();
    const hero = document.querySelector(".view-hero")!;
    expect(hero).toHaveClass("fade-in-up");
    expect(within(hero as HTMLElement).getByText("Hoş geldin")).toHaveClass("view-hero-eyebrow");
    expect(screen.getByRole("heading", { name: "ihsan@velto.example" })).toHaveClass("view-hero-title");
    const avatar = hero.querySelector(".sidebar-avatar") as HTMLElement;
    expect(avatar).toHaveTextContent("IH");
    expect(avatar.style.width).toBe("64px");

    expect(tiles("Hesap Bilgileri")).toEqual([
      ["E-Velto Adresi", "ihsan@velto.example"],
      ["E-Kimlik", "12345678901"],
      ["Hesap Türü", "Bireysel Hesap"],
      ["Dil", "TR"],
      ["Kayıt Tarihi", formatDateTime("2024-03-01T10:00:00Z")],
    ]);
    expect(formatDateTime("2024-03-01T10:00:00Z")).toMatch(/2024/);
    expect(tiles("Bu Cihaz")).toEqual([
      ["Cihaz Adı", "Çalışma Masası"],
      ["Onay Cihazı", "Hayır"],
    ]);
    expect(screen.getByText("Hayır")).toHaveClass("badge", "muted");
    expect(screen.getByText("Başka bağlı bir E-Kimlik yok.")).toHaveClass("empty-state");
  });

  it("adds school and class for a student and lists linked identities with their type labels", async () => {
    auth.me = profile({
      current: { accountType: "OGRENCI" },
      device: { isApprovalDevice: true },
      studentProfile: { schoolName: "Atatürk Lisesi", gradeLevel: 11 },
      linkedIdentities: [
        { eveltoAddress: "veli@velto.example", accountType: "BIREYSEL", eKimlik: "1" },
        { eveltoAddress: "kurum@velto.example", accountType: "KURUMSAL", eKimlik: "2" },
      ],
    });
    mount();
    await settle();
    const account = tiles("Hesap Bilgileri");
    expect(account).toHaveLength(7);
    expect(account.slice(2, 3)).toEqual([["Hesap Türü", "Öğrenci Hesabı"]]);
    expect(account.slice(5)).toEqual([
      ["Okul", "Atatürk Lisesi"],
      ["Sınıf", "11"],
    ]);
    expect(screen.getByText("Evet")).toHaveClass("badge", "success");
    const rows = [...document.querySelectorAll(".linked-list .linked-row")];
    expect(rows.map((row) => [row.firstChild!.textContent, row.querySelector(".badge.muted")!.textContent])).toEqual([
      ["veli@velto.example", "Bireysel Hesap"],
      ["kurum@velto.example", "KURUMSAL"],
    ]);
  });

  it("shows an unknown account type as it came and a date that is not a date as its text", async () => {
    auth.me = profile({ current: { accountType: "KURUMSAL", createdAt: "dün" } });
    mount();
    await settle();
    expect(tiles("Hesap Bilgileri")).toContainEqual(["Hesap Türü", "KURUMSAL"]);
    expect(tiles("Hesap Bilgileri")).toContainEqual(["Kayıt Tarihi", "dün"]);
  });

  it("renders nothing without a profile", () => {
    auth.me = null;
    const view = mount();
    expect(view.container).toBeEmptyDOMElement();
    expect(service.requests()).toEqual([]);
  });
});

describe("dashboard counters", () => {
  it.each([
    [
      "notification service on, not the approval device",
      false,
      true,
      [
        ["Yeni mail", "5"],
        ["Okunmamış bildirim", "7"],
      ],
    ],
    ["notification service off, not the approval device", false, false, [["Yeni mail", "5"]]],
    [
      "notification service undecided, approval device",
      true,
      null,
      [
        ["Yeni mail", "5"],
        ["Bekleyen onay", "3"],
      ],
    ],
    [
      "notification service on, approval device",
      true,
      true,
      [
        ["Yeni mail", "5"],
        ["Okunmamış bildirim", "7"],
        ["Bekleyen onay", "3"],
      ],
    ],
  ] as const)("%s", async (_name, isApproval, enabled, expected) => {
    auth.me = profile({ device: { isApprovalDevice: isApproval } });
    mount({ enabled, unread: 7 });
    await waitFor(() => expect(counters()).toEqual(expected));
    expect(document.querySelector(".dashboard-counters")).toHaveClass("info-grid", "fade-in-up");
    if (!isApproval) {
      expect(service.count(RESETS) + service.count(LOGINS)).toBe(0);
    }
  });

  it("counts a pending list that fails as empty, and keeps the count for an answer of the wrong shape", async () => {
    auth.me = approvalDevice();
    service.answer(RESETS, () => {
      throw NETWORK_FAILURE;
    });
    const view = mount();
    await waitFor(() => expect(counters()).toContainEqual(["Bekleyen onay", "2"]));

    service.answer(RESETS, { items: [] });
    await withFakeTimers(async () => {
      view.signal("velto_id.approvals");
      await advance(300);
    });
    expect(service.count(RESETS)).toBe(2);
    expect(counters()).toContainEqual(["Bekleyen onay", "2"]);
  });

  it("counts only the requests that carry an id", async () => {
    auth.me = approvalDevice();
    const request = { id: "r1", requestingDeviceName: "Tablet", createdAt: "2025-03-01T09:30:00Z" };
    service.answer(RESETS, [null, 7, "x", true, [], {}, { id: null }, { id: "" }, { id: { n: 1 } }, request]);
    service.answer(LOGINS, [[], {}, { id: [1] }]);
    mount();
    await waitFor(() => expect(counters()).toContainEqual(["Bekleyen onay", "1"]));
  });

  it("shows … until a mail count arrives, and keeps the last count when a load fails", async () => {
    service.answer(MAIL_COUNT, () => {
      throw NETWORK_FAILURE;
    });
    const view = mount();
    await settle();
    expect(counters()[0]).toEqual(["Yeni mail", "…"]);

    await withFakeTimers(async () => {
      service.answer(MAIL_COUNT, { count: 2 });
      view.signal("velto_mail.mailbox");
      await advance(300);
      expect(counters()[0]).toEqual(["Yeni mail", "2"]);

      service.answer(MAIL_COUNT, () => {
        throw NETWORK_FAILURE;
      });
      view.signal("velto_mail.mailbox");
      await advance(300);
      expect(service.count(MAIL_COUNT)).toBe(3);
      expect(counters()[0]).toEqual(["Yeni mail", "2"]);
    });
  });

  it("reloads each count once per burst of its own signal, and never by itself", async () => {
    auth.me = approvalDevice();
    await withFakeTimers(
      async () => {
        const view = mount();
        await advance(0);
        expect([service.count(MAIL_COUNT), service.count(RESETS), service.count(LOGINS)]).toEqual([1, 1, 1]);

        service.answer(MAIL_COUNT, { count: 9 });
        for (let i = 0; i < 3; i++) {
          view.signal("velto_mail.mailbox");
          await advance(50);
        }
        await advance(150);
        expect(service.count(MAIL_COUNT)).toBe(2);
        expect(service.count(RESETS)).toBe(1);
        expect(counters()[0]).toEqual(["Yeni mail", "9"]);

        service.answer(LOGINS, []);
        view.signal("velto_id.approvals");
        view.signal("velto_id.approvals");
        await advance(300);
        expect([service.count(MAIL_COUNT), service.count(RESETS), service.count(LOGINS)]).toEqual([2, 2, 2]);
        expect(counters()).toContainEqual(["Bekleyen onay", "1"]);

        const before = service.requests().length;
        await advance(10 * 60_000);
        expect(service.requests()).toHaveLength(before);
      },
      { followRealTime: false },
    );
  });

  it("follows the profile's approval role: reloads both counts and shows or removes the tile", async () => {
    const view = mount();
    await waitFor(() => expect(counters()).toHaveLength(2));
    expect(service.count(MAIL_COUNT)).toBe(1);

    auth.me = approvalDevice();
    view.rerender(<DashboardView />);
    await waitFor(() => expect(counters()).toContainEqual(["Bekleyen onay", "3"]));
    expect(service.count(MAIL_COUNT)).toBe(2);

    // An answer that arrives after the role was taken away does not bring the tile back.
    const late = deferred<unknown>();
    service.answer(LOGINS, () => late.promise);
    await withFakeTimers(async () => {
      view.signal("velto_id.approvals");
      await advance(300);
    });
    auth.me = profile();
    view.rerender(<DashboardView />);
    await act(async () => late.resolve([{ id: 9 }]));
    expect(counters().map(([label]) => label)).toEqual(["Yeni mail", "Okunmamış bildirim"]);
    expect(service.count(MAIL_COUNT)).toBe(3);
  });
});
