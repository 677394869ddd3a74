import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, httpFailure } from "../../test/accountFixture";
import { makeProfile } from "../../test/profiles";
import {
  card,
  installCanvasDouble,
  installSettingsService,
  mountSettings,
  type SettingsService,
} from "./settingsFixture";

let service: SettingsService;
const JPEG = [0xff, 0xd8, 0xff, 0xd9];

beforeEach(() => {
  service = installSettingsService({ "DELETE /account/avatar": null });
  installCanvasDouble(
    () => ({ width: 4000, height: 3000 }),
    () => new Uint8Array(JPEG),
  );
});

afterEach(() => vi.unstubAllGlobals());

const avatarCard = () => card("Profil Resmi");
const fileInput = () => avatarCard().querySelector('input[type="file"]') as HTMLInputElement;
const uploads = () => service.ipc.calls("avatar_upload");
const photo = new File([new Uint8Array([1, 2, 3])], "foto.png", { type: "image/png" });

async function choose(file = photo) {
  await userEvent.upload(fileInput(), file);
}

describe("profile picture card", () => {
  it("shows the avatar, the chooser limited to three types, and Kaldır only with a picture", async () => {
    await mountSettings();
    expect(fileInput()).toHaveAttribute("accept", "image/jpeg,image/png,image/webp");
    expect(fileInput()).not.toBeVisible();
    expect(within(avatarCard()).getByText("IH")).toHaveClass("sidebar-avatar");
    expect(within(avatarCard()).queryByRole("button", { name: "Kaldır" })).toBeNull();
    expect(
      within(avatarCard()).getByText(
        "Web panelinde ve Velto mobil uygulamasında da aynı resim görünür; birinde değiştirince hepsinde güncellenir.",
      ),
    ).toHaveClass("empty-state");

    const click = vi.spyOn(fileInput(), "click").mockImplementation(() => undefined);
    await userEvent.click(screen.getByRole("button", { name: "Resim yükle" }));
    expect(click).toHaveBeenCalled();
  });

  it("uploads the downscaled JPEG, reloads the profile and shows the new picture's Kaldır", async () => {
    const upload = deferred();
    service.ipc.handle("avatar_upload", () => upload.promise);
    await mountSettings();
    const meBefore = service.count("GET /auth/me");
    await choose();
    await waitFor(() => expect(uploads()).toEqual([{ bytes: JPEG }]));
    expect(screen.getByRole("button", { name: "Resim yükle" })).toBeDisabled();

    service.profile = makeProfile({ avatarUrl: "/account/avatar/abc" });
    await act(async () => upload.resolve(null));
    expect(await within(avatarCard()).findByRole("button", { name: "Kaldır" })).toBeEnabled();
    expect(service.count("GET /auth/me")).toBe(meBefore + 1);
    expect(screen.getByRole("button", { name: "Resim yükle" })).toBeEnabled();
  });

  it("uploads the same file chosen twice in a row twice", async () => {
    service.ipc.handle("avatar_upload", null);
    await mountSettings();
    await choose();
    await waitFor(() => expect(fileInput().value).toBe(""));
    await waitFor(() => expect(screen.getByRole("button", { name: "Resim yükle" })).toBeEnabled());
    await choose();
    await waitFor(() => expect(uploads()).toHaveLength(2));
  });

  it.each([
    ["too large", httpFailure(413, { error: "AVATAR_TOO_LARGE" }), "Resim en fazla 2 MB olabilir."],
    [
      "wrong type",
      httpFailure(415, { error: "AVATAR_INVALID_TYPE" }),
      "Yalnızca JPEG, PNG veya WEBP yükleyebilirsiniz.",
    ],
    ["another code", httpFailure(500, { error: "INTERNAL" }), "Resim yüklenemedi. Tekrar deneyin."],
    ["no body", httpFailure(502), "Resim yüklenemedi. Tekrar deneyin."],
    [
      "a network failure",
      JSON.stringify({ error: "NETWORK_ERROR", message: "x" }),
      "Resim yüklenemedi. Tekrar deneyin.",
    ],
    ["a text that is not JSON", "AVATAR_TOO_LARGE", "Resim yüklenemedi. Tekrar deneyin."],
  ])("an upload refused with %s shows its text", async (_name, failure, shown) => {
    service.ipc.fail("avatar_upload", failure);
    await mountSettings();
    await choose();
    const error = await within(avatarCard()).findByText(shown);
    expect(error.tagName).toBe("P");
    expect(error).toHaveClass("settings-avatar-error");
    expect(screen.getByRole("button", { name: "Resim yükle" })).toBeEnabled();
    expect(fileInput().value).toBe("");
  });

  it("a picture that cannot be encoded is not sent; the next upload clears the error", async () => {
    installCanvasDouble(undefined, () => null);
    service.ipc.handle("avatar_upload", null);
    await mountSettings();
    await choose();
    await within(avatarCard()).findByText("Resim yüklenemedi. Tekrar deneyin.");
    expect(uploads()).toEqual([]);

    installCanvasDouble();
    await choose();
    await waitFor(() => expect(uploads()).toHaveLength(1));
    await waitFor(() => expect(within(avatarCard()).queryByText("Resim yüklenemedi. Tekrar deneyin.")).toBeNull());
  });

  it("Kaldır deletes the picture and reloads the profile", async () => {
    service.profile = makeProfile({ avatarUrl: "/account/avatar/abc" });
    const removal = deferred();
    service.answer("DELETE /account/avatar", () => removal.promise);
    await mountSettings();
    await userEvent.click(screen.getByRole("button", { name: "Kaldır" }));
    expect(service.count("DELETE /account/avatar")).toBe(1);
    expect(screen.getByRole("button", { name: "Kaldır" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Resim yükle" })).toBeDisabled();

    service.profile = makeProfile();
    await act(async () => removal.resolve(null));
    await waitFor(() => expect(within(avatarCard()).queryByRole("button", { name: "Kaldır" })).toBeNull());
  });

  it("a failed removal shows nothing and frees the buttons", async () => {
    service.profile = makeProfile({ avatarUrl: "/account/avatar/abc" });
    service.answer("DELETE /account/avatar", () => {
      throw httpFailure(500, { error: "INTERNAL", message: "Sunucu hatası." });
    });
    await mountSettings();
    const before = avatarCard().textContent;
    await userEvent.click(screen.getByRole("button", { name: "Kaldır" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Kaldır" })).toBeEnabled());
    expect(avatarCard().textContent).toBe(before);
  });
});
