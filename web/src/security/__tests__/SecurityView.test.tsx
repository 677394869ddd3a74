import { act, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it } from "vitest";
import {
  deferred,
  httpFailure,
  installAccountService,
  renderWithNotify,
  type AccountService,
} from "../../test/accountFixture";
import { makeProfile } from "../../test/profiles";
import { SIGNED_OUT_TEXT, SignedIn } from "../../test/signedIn";
import { SecurityView } from "../SecurityView";

let service: AccountService;

beforeEach(() => {
  service = installAccountService({
    "GET /auth/me": () => makeProfile(),
    "PATCH /account/password": null,
    "DELETE /account": null,
    "POST /auth/logout": null,
  });
  service.ipc.handle("has_session", true);
});

async function mount() {
  renderWithNotify(
    <SignedIn>
      <SecurityView />
    </SignedIn>,
  );
  await screen.findByRole("heading", { name: "Güvenlik", level: 2 });
}

const button = (name: string) => screen.getByRole("button", { name });
const current = () => screen.getByLabelText("Mevcut Şifre");
const next = () => screen.getByLabelText("Yeni Şifre");
const passwordCard = () => current().closest(".card") as HTMLElement;
const deleteCard = () => screen.getByRole("heading", { name: "Hesabı Sil" }).closest(".card") as HTMLElement;
const patches = () => service.ipc.calls("api_patch");

describe("password card", () => {
  it("labels its fields for autofill and enables the button only with both fields filled, spaces counting", async () => {
    await mount();
    expect(current()).toHaveAttribute("id", "currentPassword");
    expect(current()).toHaveAttribute("type", "password");
    expect(current()).toHaveAttribute("autocomplete", "current-password");
    expect(next()).toHaveAttribute("id", "newPassword");
    expect(next()).toHaveAttribute("autocomplete", "new-password");
    expect(screen.getByRole("heading", { name: "Şifre Değiştir" })).toHaveClass("section-title");

    const submit = button("Şifreyi Güncelle");
    expect(submit).toBeDisabled();
    await userEvent.type(current(), "eski");
    expect(submit).toBeDisabled();
    await userEvent.type(next(), " ");
    expect(submit).toBeEnabled();
    await userEvent.clear(current());
    expect(submit).toBeDisabled();
  });

  it("sends both passwords exactly as typed, then empties the fields and shows the pill", async () => {
    const patch = deferred();
    service.answer("PATCH /account/password", () => patch.promise);
    await mount();
    await userEvent.type(current(), " eski şifre ");
    await userEvent.type(next(), "yeni{Enter}");
    expect(patches()).toEqual([
      { path: "/account/password", body: { currentPassword: " eski şifre ", newPassword: "yeni" } },
    ]);
    expect(button("Kaydediliyor…")).toBeDisabled();

    await act(async () => patch.resolve(null));
    expect(screen.getByText("Şifre güncellendi")).toHaveClass("badge", "success");
    expect(current()).toHaveValue("");
    expect(next()).toHaveValue("");
    expect(button("Şifreyi Güncelle")).toBeDisabled();
  });

  it("hides the pill at the next submission until that one succeeds", async () => {
    await mount();
    await userEvent.type(current(), "a");
    await userEvent.type(next(), "b{Enter}");
    await screen.findByText("Şifre güncellendi");

    const patch = deferred();
    service.answer("PATCH /account/password", () => patch.promise);
    await userEvent.type(current(), "b");
    await userEvent.type(next(), "c{Enter}");
    expect(screen.queryByText("Şifre güncellendi")).toBeNull();
    await act(async () => patch.resolve(null));
    expect(screen.getByText("Şifre güncellendi")).toBeInTheDocument();
  });

  it.each([
    [
      "the service's message",
      httpFailure(401, { error: "INVALID_PASSWORD", message: "Mevcut şifre hatalı." }),
      "Mevcut şifre hatalı.",
    ],
    ["the status when the service gives no message", httpFailure(500), "Sunucu hatası (500)."],
  ])("shows %s on failure and keeps what was typed", async (_case, failure, text) => {
    service.answer("PATCH /account/password", () => Promise.reject(failure));
    await mount();
    await userEvent.type(current(), "eski");
    await userEvent.type(next(), "yeni");
    await userEvent.click(button("Şifreyi Güncelle"));
    const line = await screen.findByText(text);
    expect(line).toHaveClass("error-text");
    expect(passwordCard()).toContainElement(line);
    expect(current()).toHaveValue("eski");
    expect(next()).toHaveValue("yeni");
    expect(button("Şifreyi Güncelle")).toBeEnabled();
    expect(screen.queryByText("Şifre güncellendi")).toBeNull();
  });
});

describe("account deletion card", () => {
  async function openForm() {
    await userEvent.click(button("Hesabımı Sil"));
    return screen.getByLabelText("Şifrenizi girerek onaylayın");
  }

  it("warns, and opens a focused password form in place of its button", async () => {
    await mount();
    expect(deleteCard()).toHaveClass("security-danger-card");
    expect(
      screen.getByText("Bu işlem geri alınamaz. Tüm mailleriniz, cihazlarınız ve verileriniz kalıcı olarak silinir."),
    ).toHaveClass("empty-state");
    expect(button("Hesabımı Sil")).toHaveClass("button-danger", "button");

    const field = await openForm();
    expect(field).toHaveFocus();
    expect(field).toHaveAttribute("id", "deletePassword");
    expect(field).toHaveAttribute("autocomplete", "current-password");
    expect(screen.queryByRole("button", { name: "Hesabımı Sil" })).toBeNull();
    expect(button("Kalıcı Olarak Sil")).toBeDisabled();
    expect(button("Vazgeç")).toHaveAttribute("type", "button");
    await userEvent.type(field, " ");
    expect(button("Kalıcı Olarak Sil")).toBeEnabled();
  });

  it("keeps the form open with the password and shows the failure", async () => {
    service.answer("DELETE /account", () =>
      Promise.reject(httpFailure(401, { error: "INVALID_PASSWORD", message: "Şifre hatalı." })),
    );
    await mount();
    await userEvent.type(await openForm(), "yanlış{Enter}");
    const line = await screen.findByText("Şifre hatalı.");
    expect(deleteCard()).toContainElement(line);
    expect(screen.getByLabelText("Şifrenizi girerek onaylayın")).toHaveValue("yanlış");
    expect(button("Kalıcı Olarak Sil")).toBeEnabled();
    expect(service.count("POST /auth/logout")).toBe(0);
  });

  it("Vazgeç clears the password and the error and brings the button back", async () => {
    service.answer("DELETE /account", () => Promise.reject(httpFailure(500)));
    await mount();
    await userEvent.type(await openForm(), "yanlış{Enter}");
    await screen.findByText("Sunucu hatası (500).");
    await userEvent.click(button("Vazgeç"));
    expect(screen.queryByText("Sunucu hatası (500).")).toBeNull();
    expect(await openForm()).toHaveValue("");
  });

  it("sends the password as typed without a question, then signs out", async () => {
    const removal = deferred();
    service.answer("DELETE /account", () => removal.promise);
    await mount();
    await userEvent.type(await openForm(), " gizli ");
    await userEvent.click(button("Kalıcı Olarak Sil"));
    expect(service.ipc.calls("api_delete")).toEqual([{ path: "/account", body: { password: " gizli " } }]);
    expect(button("Siliniyor…")).toBeDisabled();
    expect(service.ipc.op).not.toHaveBeenCalled();

    await act(async () => removal.resolve(null));
    await waitFor(() => expect(screen.getByText(SIGNED_OUT_TEXT)).toBeInTheDocument());
    expect(service.count("POST /auth/logout")).toBe(1);
  });
});
