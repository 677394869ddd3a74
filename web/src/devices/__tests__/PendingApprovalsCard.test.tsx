import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import { formatDateTime } from "../../lib/dates";
import { PENDING_LOGINS_PATH, PENDING_RESETS_PATH } from "../../lib/apiPaths";
import { APPROVALS_POLL_MS, PendingApprovalsCard } from "../PendingApprovalsCard";
import {
  advance,
  deferred,
  httpFailure,
  installAccountService,
  NETWORK_FAILURE,
  renderWithNotify,
  withFakeTimers,
  type AccountService,
} from "../../test/accountFixture";

const RESETS = `GET ${PENDING_RESETS_PATH}`;
const LOGINS = `GET ${PENDING_LOGINS_PATH}`;
const failing = () => {
  throw NETWORK_FAILURE;
};

const reset = {
  id: 7,
  requestingDeviceName: "Ayşe'nin Dizüstü",
  requestingIp: "10.0.0.8",
  createdAt: "2025-03-01T09:30:00.000Z",
};
const loginA = { id: 7, requestingDeviceName: "Ofis PC", createdAt: "2025-03-02T08:00:00.000Z" };
const loginB = { id: "b2", requestingDeviceName: "Tablet", requestingIp: null, createdAt: "2025-03-02T08:05:00.000Z" };

let service: AccountService;

beforeEach(() => {
  service = installAccountService({
    [RESETS]: [reset],
    [LOGINS]: [loginA, loginB],
    "POST /auth/password-reset/7/approve": null,
    "POST /auth/password-reset/7/deny": null,
    "POST /auth/login/approval/7/approve": null,
    "POST /auth/login/approval/b2/deny": null,
  });
  service.ipc.handleOp("dialog:confirm", false);
});

const rows = () => [...document.querySelectorAll<HTMLElement>(".device-approvals-card .device-row")];
const row = (name: string) => rows().find((r) => r.querySelector(".device-name")!.textContent!.endsWith(name))!;
const loads = () => service.count(RESETS);
const posts = () => service.requests().filter((r) => r.startsWith("POST "));

async function mount() {
  const view = renderWithNotify(<PendingApprovalsCard />);
  await screen.findByText("Bekleyen Onaylar");
  return view;
}

describe("pending approvals card", () => {
  it("lists password resets first, then sign-ins, with their lines and actions", async () => {
    await mount();
    const card = document.querySelector(".device-approvals-card")!;
    expect(card).toHaveClass("card", "fade-in-up");
    expect(within(card as HTMLElement).getByRole("heading", { name: "Bekleyen Onaylar" })).toHaveClass("section-title");
    expect(
      rows().map((r) => [r.querySelector(".device-name")!.textContent, r.querySelector(".device-meta")!.textContent]),
    ).toEqual([
      ["⚠ Şifre sıfırlama · Ayşe'nin Dizüstü", `10.0.0.8 · ${formatDateTime(reset.createdAt)}`],
      ["Yeni cihazdan giriş · Ofis PC", `Bilinmeyen IP · ${formatDateTime(loginA.createdAt)}`],
      ["Yeni cihazdan giriş · Tablet", `Bilinmeyen IP · ${formatDateTime(loginB.createdAt)}`],
    ]);
    expect(within(rows()[0]).getByRole("button", { name: "Onayla" })).toHaveClass("button");
    expect(within(rows()[0]).getByRole("button", { name: "Reddet" })).toHaveClass("button-danger", "button");
  });

  it.each([
    ["both lists empty", [], []],
    ["both requests failing", failing, failing],
  ])("shows nothing with %s and keeps polling every 30 s", async (_name, resets, logins) => {
    service.answer(RESETS, resets);
    service.answer(LOGINS, logins);
    await withFakeTimers(
      async () => {
        const view = renderWithNotify(<PendingApprovalsCard />);
        await advance(0);
        expect(view.container).toBeEmptyDOMElement();
        expect(loads()).toBe(1);
        await advance(APPROVALS_POLL_MS - 1000);
        expect(loads()).toBe(1);
        await advance(1000);
        expect(loads()).toBe(2);
        await advance(2 * APPROVALS_POLL_MS);
        expect(loads()).toBe(4);

        service.answer(LOGINS, [loginB]);
        await advance(APPROVALS_POLL_MS);
        expect(rows()).toHaveLength(1);
        view.unmount();
        await advance(3 * APPROVALS_POLL_MS);
        expect(loads()).toBe(5);
      },
      { followRealTime: false },
    );
  });

  it("keeps the other kind when one list fails", async () => {
    service.answer(RESETS, failing);
    await mount();
    expect(rows().map((r) => r.querySelector(".device-name")!.textContent)).toEqual([
      "Yeni cihazdan giriş · Ofis PC",
      "Yeni cihazdan giriş · Tablet",
    ]);
  });

  it("leaves out items that are not records, and shows nothing when no record is left", async () => {
    service.answer(RESETS, [null, 7, "<b>metin</b>", [], {}, { id: null }, reset]);
    service.answer(LOGINS, [true, { requestingDeviceName: "Hayalet" }, { id: {} }, loginA]);
    const view = await mount();
    expect(rows().map((r) => r.querySelector(".device-name")!.textContent)).toEqual([
      "⚠ Şifre sıfırlama · Ayşe'nin Dizüstü",
      "Yeni cihazdan giriş · Ofis PC",
    ]);
    expect(screen.getAllByRole("button", { name: "Onayla" })).toHaveLength(2);
    view.unmount();

    service.answer(RESETS, [null, "x", [], {}]);
    service.answer(LOGINS, [7, { id: "" }]);
    const empty = renderWithNotify(<PendingApprovalsCard />);
    await waitFor(() => expect(loads()).toBe(2));
    await act(async () => {});
    expect(empty.container).toBeEmptyDOMElement();
  });

  it("asks before approving a password reset, and sends nothing on a no", async () => {
    await mount();
    await userEvent.click(within(row("Ayşe'nin Dizüstü")).getByRole("button", { name: "Onayla" }));
    expect(service.ipc.op).toHaveBeenCalledWith("dialog:confirm", {
      message: "Ayşe'nin Dizüstü cihazına hesabınızın şifresini değiştirme izni verilsin mi?",
    });
    expect(posts()).toEqual([]);
    expect(within(row("Ayşe'nin Dizüstü")).getByRole("button", { name: "Onayla" })).toBeEnabled();

    service.ipc.handleOp("dialog:confirm", true);
    const before = loads();
    await userEvent.click(within(row("Ayşe'nin Dizüstü")).getByRole("button", { name: "Onayla" }));
    await waitFor(() => expect(loads()).toBe(before + 1));
    expect(posts()).toEqual(["POST /auth/password-reset/7/approve"]);
  });

  it.each([
    ["denying a password reset", "Ayşe'nin Dizüstü", "Reddet", "POST /auth/password-reset/7/deny"],
    ["approving a sign-in", "Ofis PC", "Onayla", "POST /auth/login/approval/7/approve"],
    ["denying a sign-in", "Tablet", "Reddet", "POST /auth/login/approval/b2/deny"],
  ])("%s posts at once without a question and reloads", async (_name, device, label, route) => {
    await mount();
    const before = loads();
    await userEvent.click(within(row(device)).getByRole("button", { name: label }));
    await waitFor(() => expect(loads()).toBe(before + 1));
    expect(service.ipc.op).not.toHaveBeenCalled();
    expect(posts()).toEqual([route]);
    expect(service.ipc.calls("api_post").at(-1)).toEqual({ path: route.slice(5), body: null });
  });

  it("disables the buttons of the rows with the busy id while the action runs, and after a failure enables them again", async () => {
    const answer = deferred<unknown>();
    service.answer("POST /auth/login/approval/7/approve", () => answer.promise);
    await mount();
    const before = loads();
    await userEvent.click(within(row("Ofis PC")).getByRole("button", { name: "Onayla" }));
    // The reset with the same id is disabled too: the mark is the id alone.
    for (const name of ["Ofis PC", "Ayşe'nin Dizüstü"]) {
      for (const button of within(row(name)).getAllByRole("button")) expect(button).toBeDisabled();
    }
    for (const button of within(row("Tablet")).getAllByRole("button")) expect(button).toBeEnabled();

    await act(async () => answer.reject(httpFailure(500)));
    for (const button of within(row("Ofis PC")).getAllByRole("button")) expect(button).toBeEnabled();
    expect(rows()).toHaveLength(3);
    expect(loads()).toBe(before);
    expect(document.querySelector(".error-text")).toBeNull();
  });

  it("reloads at once for an approval notification and once per burst of approval signals", async () => {
    await withFakeTimers(
      async () => {
        const view = renderWithNotify(<PendingApprovalsCard />);
        await advance(0);
        view.notify({ resource_type: "password_reset" });
        view.notify({ resource_type: "login_approval" });
        view.notify({ resource_type: "message" });
        expect(loads()).toBe(3);

        for (let i = 0; i < 3; i++) {
          view.signal("velto_id.approvals");
          await advance(50);
        }
        view.signal("velto_id.devices");
        expect(loads()).toBe(3);
        await advance(100);
        expect(loads()).toBe(4);
        await advance(1000);
        expect(loads()).toBe(4);
      },
      { followRealTime: false },
    );
  });
});
