import { act, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { Me } from "../../lib/types";
import { makeProfile } from "../../test/profiles";
import { PENDING_LOGINS_PATH, PENDING_RESETS_PATH } from "../../lib/apiPaths";
import { DashboardView } from "../DashboardView";
import { installAccountService, renderWithNotify } from "../../test/accountFixture";

const auth = vi.hoisted(() => ({ me: null as Me | null }));
vi.mock("../../auth/AuthProvider", () => ({ useAuth: () => ({ me: auth.me }) }));

const IMG = '<img src=x onerror="window.__pwned=1">';

beforeEach(() => {
  installAccountService({
    "GET /mail/inbox/unread-count": { count: 1 },
    [`GET ${PENDING_RESETS_PATH}`]: [],
    [`GET ${PENDING_LOGINS_PATH}`]: [],
  });
});

/** A profile as a hostile or broken service might send it: values of the wrong type where texts belong. */
function oddProfile(): Me {
  const base = makeProfile();
  return {
    ...base,
    current: { ...base.current, eKimlik: { html: IMG }, accountType: 42, locale: null, createdAt: [IMG] },
    device: { deviceName: { IMG }, isApprovalDevice: false },
    linkedIdentities: [
      { eveltoAddress: IMG, accountType: "BIREYSEL", eKimlik: "1" },
      { eveltoAddress: 123456789, accountType: { html: IMG }, eKimlik: null },
      null,
      [],
      {},
      { eveltoAddress: { IMG }, accountType: "AILE", eKimlik: "2" },
    ],
    studentProfile: { schoolName: [IMG], gradeLevel: { x: 1 } },
  } as unknown as Me;
}

const tile = (label: string) =>
  [...document.querySelectorAll(".info-tile")]
    .find((t) => t.querySelector(".info-tile-label")?.textContent === label)
    ?.querySelector(".info-tile-value")?.textContent;

describe("dashboard with values of the wrong type", () => {
  it("shows what it can as text instead of failing", async () => {
    auth.me = oddProfile();
    renderWithNotify(<DashboardView />, {});
    await act(async () => {});
    expect(screen.getByRole("heading", { name: "ihsan@velto.example" })).toBeInTheDocument();
    expect(tile("E-Velto Adresi")).toBe("ihsan@velto.example");
    expect(tile("E-Kimlik")).toBe("");
    expect(tile("Hesap Türü")).toBe("42");
    expect(tile("Dil")).toBe("");
    expect(tile("Cihaz Adı")).toBe("");
    expect(tile("Okul")).toBe("");
    expect(screen.getByText(IMG)).toHaveClass("dashboard-identity");
    expect(screen.getByText("123456789")).toHaveClass("dashboard-identity");
    expect(document.querySelectorAll(".linked-row")).toHaveLength(2);
    expect(document.querySelector("img[src='x']")).toBeNull();
  });

  it("takes a missing list of linked identities as none", async () => {
    auth.me = { ...makeProfile(), linkedIdentities: { 0: "x" } } as unknown as Me;
    renderWithNotify(<DashboardView />, {});
    await act(async () => {});
    expect(screen.getByText("Başka bağlı bir E-Kimlik yok.")).toBeInTheDocument();
  });

  it.each([
    ["without account and device", { current: undefined, device: undefined }],
    ["with account and device of null", { current: null, device: null }],
  ])("lays out a profile %s with empty tiles", async (_name, parts) => {
    auth.me = { ...makeProfile(), ...parts } as unknown as Me;
    renderWithNotify(<DashboardView />, {});
    await act(async () => {});
    expect(tile("E-Velto Adresi")).toBe("");
    expect(tile("Cihaz Adı")).toBe("");
    expect(tile("Onay Cihazı")).toBe("Hayır");
  });
});
