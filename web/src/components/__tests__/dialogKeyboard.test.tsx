import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState, type ReactElement } from "react";
import { describe, expect, it, vi } from "vitest";
import { deferred, installAccountService, renderWithNotify } from "../../test/accountFixture";
import { DownloadsContext, type DownloadsContextValue } from "../../downloads/DownloadsContext";
import { DownloadsPanel } from "../../downloads/DownloadsPanel";
import { BlockedSendersDialog } from "../../mail/BlockedSendersDialog";
import { ComposeDialog } from "../../mail/ComposeDialog";
import { DeleteAccountCard } from "../../security/DeleteAccountCard";
import { DocumentOverlay } from "../../settings/DocumentOverlay";
import { installFakeIpc } from "../../test/fakeIpc";
import { makeProfile } from "../../test/profiles";
import { SignedIn } from "../../test/signedIn";

const escape = () => fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
const button = (name: string) => screen.getByRole("button", { name });

const noDownloads: DownloadsContextValue = {
  downloads: [],
  activeCount: 0,
  start: async () => {},
  pause: async () => {},
  resume: async () => {},
  remove: async () => {},
};

/** A button that opens the dialog, as the views do; the dialog closes through its own `onClose`. */
function Opener({ dialog }: { dialog: (onClose: () => void) => ReactElement }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Aç
      </button>
      {open && dialog(() => setOpen(false))}
    </>
  );
}

describe("overlays that close at once", () => {
  it.each<[string, string, (onClose: () => void) => ReactElement]>([
    [
      "blocked senders",
      ".compose-card",
      (onClose) => <BlockedSendersDialog blocked={[]} onUnblock={() => {}} onClose={onClose} />,
    ],
    [
      "downloads panel",
      ".downloads-panel",
      (onClose) => (
        <DownloadsContext.Provider value={noDownloads}>
          <DownloadsPanel onClose={onClose} />
        </DownloadsContext.Provider>
      ),
    ],
    [
      "document overlay",
      ".document-card",
      (onClose) => <DocumentOverlay doc={{ title: "Sürüm Notları", sections: [] }} onClose={onClose} />,
    ],
  ])("%s: takes focus on open, closes on Escape and gives focus back to its opener", async (_name, box, dialog) => {
    installFakeIpc();
    render(<Opener dialog={dialog} />);
    await userEvent.click(button("Aç"));
    const card = document.querySelector(box);
    expect(card).not.toBeNull();
    expect(card!.contains(document.activeElement)).toBe(true);

    escape();
    expect(document.querySelector(box)).toBeNull();
    expect(document.activeElement).toBe(button("Aç"));
  });
});

describe("the overlays over the page", () => {
  const named = () => {
    const e = document.activeElement;
    return e?.id || e?.textContent?.trim();
  };
  it.each<[string, string[], (onClose: () => void) => ReactElement]>([
    [
      "compose form",
      ["mail-to", "mail-subject", "mail-body", "Dosya Ekle", "Vazgeç", "Gönder"],
      (onClose) => <ComposeDialog onClose={onClose} onSent={() => {}} />,
    ],
    [
      "blocked senders",
      ["Engeli Kaldır", "Kapat"],
      (onClose) => (
        <BlockedSendersDialog
          blocked={[{ id: "b1", eveltoAddress: "engelli@velto.example" }]}
          onUnblock={() => {}}
          onClose={onClose}
        />
      ),
    ],
    [
      "downloads panel",
      ["Kapat"],
      (onClose) => (
        <DownloadsContext.Provider value={noDownloads}>
          <DownloadsPanel onClose={onClose} />
        </DownloadsContext.Provider>
      ),
    ],
    [
      "document overlay",
      ["Kapat"],
      (onClose) => <DocumentOverlay doc={{ title: "Sürüm Notları", sections: [] }} onClose={onClose} />,
    ],
  ])(
    "%s: Tab and Shift+Tab stay inside, and the page behind is inert until it closes",
    async (_name, stops, dialog) => {
      installFakeIpc();
      render(<Opener dialog={dialog} />);
      await userEvent.click(button("Aç"));
      expect(button("Aç").closest("[inert]")).not.toBeNull();

      // Once round the dialog and a step further, each way, from where focus starts (a field or the box).
      const n = stops.length;
      const at = (k: number) => stops[((k % n) + n) % n];
      for (const shift of [false, true]) {
        const from = stops.indexOf(named()!);
        const expected = Array.from({ length: n + 1 }, (_, i) =>
          shift ? at(Math.max(from, 0) - 1 - i) : at(from + 1 + i),
        );
        const seen = [];
        for (let i = 0; i <= n; i++) {
          await userEvent.tab({ shift });
          seen.push(named());
        }
        expect(seen).toEqual(expected);
      }

      escape();
      expect(document.querySelector("[inert]")).toBeNull();
      expect(document.activeElement).toBe(button("Aç"));
    },
  );
});

describe("compose form", () => {
  it("puts focus in the first field and ignores Escape while a send is under way, as its Vazgeç does", async () => {
    const ipc = installFakeIpc();
    const reply = deferred();
    ipc.handle("mail_send", () => reply.promise);
    const onClose = vi.fn();
    render(<ComposeDialog onClose={onClose} onSent={() => {}} />);
    expect(document.activeElement).toBe(screen.getByLabelText("Kime (E-Velto adresleri, virgülle ayır)"));

    fireEvent.change(document.activeElement!, { target: { value: "ayse@velto.example" } });
    fireEvent.change(screen.getByLabelText("Konu"), { target: { value: "Merhaba" } });
    fireEvent.change(screen.getByLabelText("Mesaj"), { target: { value: "Selam" } });
    await userEvent.click(button("Gönder"));
    expect(button("Vazgeç")).toBeDisabled();
    escape();
    expect(onClose).not.toHaveBeenCalled();

    // The failed mail is still there to send again: Escape keeps it, Vazgeç gives it up.
    await act(async () => reply.reject("NETWORK_ERROR"));
    expect(button("Vazgeç")).toBeEnabled();
    escape();
    expect(onClose).not.toHaveBeenCalled();
    await userEvent.click(button("Vazgeç"));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each<[string, (user: ReturnType<typeof userEvent.setup>) => Promise<void>]>([
    ["a recipient", (user) => user.type(screen.getByLabelText("Kime (E-Velto adresleri, virgülle ayır)"), "ayse@")],
    ["a subject", (user) => user.type(screen.getByLabelText("Konu"), "Toplantı")],
    ["message text", (user) => user.type(screen.getByLabelText("Mesaj"), "Yarın")],
    ["spaces only", (user) => user.type(screen.getByLabelText("Mesaj"), "  ")],
    ["an attachment", (user) => user.click(button("Dosya Ekle"))],
  ])("keeps a form holding %s open on Escape, with what it holds", async (_name, fill) => {
    installFakeIpc().handleOp("dialog:open", "/home/ayse/rapor.pdf");
    const user = userEvent.setup();
    render(<Opener dialog={(onClose) => <ComposeDialog onClose={onClose} onSent={() => {}} />} />);
    await user.click(button("Aç"));
    await fill(user);
    const held = () => ({
      to: (screen.getByLabelText("Kime (E-Velto adresleri, virgülle ayır)") as HTMLInputElement).value,
      subject: (screen.getByLabelText("Konu") as HTMLInputElement).value,
      body: (screen.getByLabelText("Mesaj") as HTMLTextAreaElement).value,
      chips: [...document.querySelectorAll(".compose-attachment-chip")].map((c) => c.textContent),
    });
    const before = held();
    expect(before).not.toEqual({ to: "", subject: "", body: "", chips: [] });

    await user.keyboard("{Escape}");
    escape();
    expect(document.querySelector(".compose-card")).not.toBeNull();
    expect(held()).toEqual(before);
  });

  it("closes on Escape once everything typed and attached is gone again", async () => {
    installFakeIpc().handleOp("dialog:open", "/home/ayse/rapor.pdf");
    const user = userEvent.setup();
    render(<Opener dialog={(onClose) => <ComposeDialog onClose={onClose} onSent={() => {}} />} />);
    await user.click(button("Aç"));
    await user.type(screen.getByLabelText("Konu"), "x");
    await user.click(button("Dosya Ekle"));
    await user.clear(screen.getByLabelText("Konu"));
    await user.click(button("✕"));
    await user.keyboard("{Escape}");
    expect(document.querySelector(".compose-card")).toBeNull();
    expect(document.activeElement).toBe(button("Aç"));
  });
});

describe("account deletion form", () => {
  it("keeps a typed password on Escape; once it is empty Escape closes and focus returns to its button", async () => {
    installAccountService({ "GET /auth/me": () => makeProfile(), "POST /auth/logout": null }).ipc.handle(
      "has_session",
      true,
    );
    renderWithNotify(
      <SignedIn>
        <DeleteAccountCard />
      </SignedIn>,
    );
    await userEvent.click(await screen.findByRole("button", { name: "Hesabımı Sil" }));
    const password = screen.getByLabelText("Şifrenizi girerek onaylayın");
    expect(document.activeElement).toBe(password);
    await userEvent.type(password, "gizli");

    escape();
    expect(screen.getByLabelText("Şifrenizi girerek onaylayın")).toHaveValue("gizli");

    await userEvent.clear(password);
    escape();
    expect(screen.queryByLabelText("Şifrenizi girerek onaylayın")).toBeNull();
    expect(document.activeElement).toBe(button("Hesabımı Sil"));
  });

  it("Vazgeç drops the typed password", async () => {
    installAccountService({ "GET /auth/me": () => makeProfile(), "POST /auth/logout": null }).ipc.handle(
      "has_session",
      true,
    );
    renderWithNotify(
      <SignedIn>
        <DeleteAccountCard />
      </SignedIn>,
    );
    await userEvent.click(await screen.findByRole("button", { name: "Hesabımı Sil" }));
    await userEvent.type(screen.getByLabelText("Şifrenizi girerek onaylayın"), "gizli");
    await userEvent.click(button("Vazgeç"));
    await userEvent.click(button("Hesabımı Sil"));
    expect(screen.getByLabelText("Şifrenizi girerek onaylayın")).toHaveValue("");
  });
});
