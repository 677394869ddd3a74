import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { ComposeDialog } from "../ComposeDialog";
import { deferred, httpFailure, NETWORK_FAILURE, NETWORK_TEXT } from "./mailFixture";

const TO_LABEL = "Kime (E-Velto adresleri, virgülle ayır)";
const REQUIRED = "Alıcı, konu ve mesaj gerekli.";

let ipc: FakeIpc;
let onClose: ReturnType<typeof vi.fn<() => void>>;
let onSent: ReturnType<typeof vi.fn<() => void>>;
let events: string[];

beforeEach(() => {
  ipc = installFakeIpc();
  ipc.handle("mail_send", { notFound: [], messageIds: ["n1"] });
  events = [];
  onClose = vi.fn(() => void events.push("close"));
  onSent = vi.fn(() => void events.push("sent"));
});

function mount() {
  return render(<ComposeDialog onClose={onClose} onSent={onSent} />);
}

const field = (label: string) => screen.getByLabelText(label);
const button = (name: string) => screen.getByRole("button", { name });
const chips = () =>
  [...document.querySelectorAll(".compose-attachment-chip")].map((chip) => chip.firstChild!.textContent);
const sends = () => ipc.calls("mail_send");

async function fill(to: string, subject: string, body: string) {
  fireEvent.change(field(TO_LABEL), { target: { value: to } });
  fireEvent.change(field("Konu"), { target: { value: subject } });
  fireEvent.change(field("Mesaj"), { target: { value: body } });
}

async function send() {
  await userEvent.click(button("Gönder"));
  await act(async () => {});
}

describe("compose form layout", () => {
  it("shows the fields, the attachments row and the buttons in a card over the overlay", () => {
    mount();
    const card = screen.getByRole("dialog");
    expect(card).toHaveClass("compose-card", "glass-strong");
    expect(card.parentElement).toHaveClass("compose-overlay");
    // Out of the view's box, whose entrance transform would pin a fixed layer to it.
    expect(card.parentElement!.parentElement).toBe(document.body);
    expect(within(card).getByRole("heading", { name: "Yeni Mail" })).toHaveClass("section-title");
    expect(field(TO_LABEL)).toHaveAttribute("placeholder", "ornek@velto.example");
    expect(field("Mesaj").tagName).toBe("TEXTAREA");
    expect(field("Mesaj")).toHaveAttribute("rows", "8");
    expect(screen.getByText("Ekler").closest(".field")!.querySelector(".compose-attachments")).not.toBeNull();
    expect(button("Dosya Ekle")).toHaveClass("button-secondary", "button");
    expect(button("Dosya Ekle")).toHaveAttribute("type", "button");
    expect(button("Vazgeç")).toHaveClass("button-ghost");
    expect(button("Gönder")).toHaveClass("button");
    expect(document.querySelector(".error-text")).toBeNull();
  });

  it("closes on Vazgeç and on a press on the overlay, not on a press inside the card", async () => {
    mount();
    fireEvent.mouseDown(field("Konu"));
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(document.querySelector(".compose-overlay")!);
    expect(onClose).toHaveBeenCalledTimes(1);
    await userEvent.click(button("Vazgeç"));
    expect(onClose).toHaveBeenCalledTimes(2);
    expect(onSent).not.toHaveBeenCalled();
  });
});

describe("attachments", () => {
  it("appends what the open dialog answers, in order, and removes by position", async () => {
    mount();
    ipc.handleOp("dialog:open", ["/home/ayse/Belgeler/a.pdf", "/home/ayse/b.png"]);
    await userEvent.click(button("Dosya Ekle"));
    expect(ipc.op).toHaveBeenLastCalledWith("dialog:open", { multiple: true });
    ipc.handleOp("dialog:open", "/tmp/c.txt");
    await userEvent.click(button("Dosya Ekle"));
    expect(chips()).toEqual(["a.pdf", "b.png", "c.txt"]);

    ipc.handleOp("dialog:open", null);
    await userEvent.click(button("Dosya Ekle"));
    expect(chips()).toEqual(["a.pdf", "b.png", "c.txt"]);

    const middle = document.querySelectorAll<HTMLElement>(".compose-attachment-chip")[1];
    await userEvent.click(within(middle).getByRole("button", { name: "✕" }));
    expect(chips()).toEqual(["a.pdf", "c.txt"]);

    await fill("zeynep@velto.example", "Ekler", "Ekte.");
    await send();
    expect(sends()[0].attachmentPaths).toEqual(["/home/ayse/Belgeler/a.pdf", "/tmp/c.txt"]);
  });

  it("keeps the same file chosen twice as two attachments", async () => {
    mount();
    ipc.handleOp("dialog:open", "/tmp/a.pdf");
    await userEvent.click(button("Dosya Ekle"));
    await userEvent.click(button("Dosya Ekle"));
    expect(chips()).toEqual(["a.pdf", "a.pdf"]);
    await fill("zeynep@velto.example", "Konu", "Mesaj");
    await send();
    expect(sends()[0].attachmentPaths).toEqual(["/tmp/a.pdf", "/tmp/a.pdf"]);
  });
});

describe("sending", () => {
  it("sends the split recipients and the trimmed texts, then reports sent before closing", async () => {
    mount();
    // A single-line field drops line breaks; splitRecipients' own test covers them.
    await fill(
      "a@velto.example, b@velto.example;c@velto.example  d@velto.example",
      "  Merhaba  ",
      "\n Satır 1\n Satır 2 \n",
    );
    await send();
    expect(sends()).toEqual([
      {
        toEveltoAddresses: ["a@velto.example", "b@velto.example", "c@velto.example", "d@velto.example"],
        subject: "Merhaba",
        body: "Satır 1\n Satır 2",
        attachmentPaths: [],
      },
    ]);
    expect(events).toEqual(["sent", "close"]);
  });

  it.each([
    ["recipients of separators only", " , ;", "Konu", "Mesaj"],
    ["no recipient", "", "Konu", "Mesaj"],
    ["a subject of spaces", "a@velto.example", "   ", "Mesaj"],
    ["a blank message", "a@velto.example", "Konu", " \n\t"],
  ])("refuses %s and sends nothing", async (_name, to, subject, body) => {
    mount();
    await fill(to, subject, body);
    await send();
    expect(screen.getByText(REQUIRED)).toHaveClass("error-text");
    expect(sends()).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
  });

  it("shows Gönderiliyor… with both buttons disabled while sending; the fields, the chips and Dosya Ekle stay usable", async () => {
    const reply = deferred<unknown>();
    ipc.handle("mail_send", () => reply.promise);
    mount();
    await fill("a@velto.example", "Konu", "Mesaj");
    await userEvent.click(button("Gönder"));
    expect(button("Gönderiliyor…")).toBeDisabled();
    expect(button("Vazgeç")).toBeDisabled();
    expect(field("Konu")).toBeEnabled();
    expect(button("Dosya Ekle")).toBeEnabled();
    fireEvent.submit(screen.getByRole("dialog"));
    expect(sends()).toHaveLength(1);

    // A file added meanwhile shows as a chip and goes with the next send only.
    ipc.handleOp("dialog:open", "/tmp/sonra.pdf");
    await userEvent.click(button("Dosya Ekle"));
    expect(chips()).toEqual(["sonra.pdf"]);
    expect(sends()[0].attachmentPaths).toEqual([]);

    await act(async () => reply.reject(NETWORK_FAILURE));
    expect(button("Gönder")).toBeEnabled();
    expect(button("Vazgeç")).toBeEnabled();
    ipc.handle("mail_send", () => new Promise(() => {}));
    await userEvent.click(button("Gönder"));
    expect(sends()[1].attachmentPaths).toEqual(["/tmp/sonra.pdf"]);
  });

  it.each([
    [
      "the only recipient unknown",
      { notFound: ["yok@velto.example"], messageIds: [] },
      "Bulunamayan alıcı(lar): yok@velto.example",
    ],
    [
      "two unknown",
      { notFound: ["x@velto.example", "y@velto.example"], messageIds: [] },
      "Bulunamayan alıcı(lar): x@velto.example, y@velto.example",
    ],
    ["a reply without the lists", { ok: true }, "Mail gönderilemedi."],
    ["an empty reply", null, "Mail gönderilemedi."],
  ])("keeps the form open with what was typed for %s", async (_name, reply, text) => {
    ipc.handle("mail_send", reply);
    mount();
    await fill("x@velto.example y@velto.example", "Konu", "Mesaj");
    await send();
    expect(screen.getByText(text)).toHaveClass("error-text");
    expect(onSent).not.toHaveBeenCalled();
    expect(onClose).not.toHaveBeenCalled();
    expect(field(TO_LABEL)).toHaveValue("x@velto.example y@velto.example");
    expect(field("Konu")).toHaveValue("Konu");
    expect(button("Gönder")).toBeEnabled();
  });

  it("closes as a success when one of two recipients was found", async () => {
    ipc.handle("mail_send", { notFound: ["yok@velto.example"], messageIds: ["n1"] });
    mount();
    await fill("zeynep@velto.example, yok@velto.example", "Konu", "Mesaj");
    await send();
    expect(events).toEqual(["sent", "close"]);
  });

  const RATE_LIMITED = JSON.stringify({
    error: "RATE_LIMITED",
    message: "Çok sık gönderim. 2 saniye sonra tekrar deneyin.",
  });
  const FILE_READ_FAILED = JSON.stringify({
    error: "FILE_READ_FAILED",
    message: "/tmp/yok.pdf: No such file or directory",
  });
  it.each([
    ["the rate limiter", RATE_LIMITED, "Çok sık gönderim. 2 saniye sonra tekrar deneyin."],
    ["an unreadable attachment", FILE_READ_FAILED, "/tmp/yok.pdf: No such file or directory"],
    ["no connection", NETWORK_FAILURE, NETWORK_TEXT],
    ["the service refusing", httpFailure(413, { error: "TOO_LARGE", message: "Ekler çok büyük." }), "Ekler çok büyük."],
    ["the service without a message", httpFailure(502), "Sunucu hatası (502)."],
  ])("shows the failure of %s and stays open", async (_name, failure, text) => {
    ipc.fail("mail_send", failure);
    mount();
    await fill("a@velto.example", "Konu", "Mesaj");
    await send();
    expect(screen.getByText(text)).toHaveClass("error-text");
    expect(onClose).not.toHaveBeenCalled();
    expect(field("Mesaj")).toHaveValue("Mesaj");
  });

  it("clears the error line when a new send starts", async () => {
    const reply = deferred<unknown>();
    mount();
    await send();
    expect(screen.getByText(REQUIRED)).toBeInTheDocument();
    ipc.handle("mail_send", () => reply.promise);
    await fill("a@velto.example", "Konu", "Mesaj");
    await userEvent.click(button("Gönder"));
    expect(document.querySelector(".error-text")).toBeNull();
    await act(async () => reply.resolve({ notFound: [], messageIds: ["n1"] }));
  });

  it("still reports a send that completes after the form was closed", async () => {
    const reply = deferred<unknown>();
    ipc.handle("mail_send", () => reply.promise);
    const view = mount();
    await fill("a@velto.example", "Konu", "Mesaj");
    await userEvent.click(button("Gönder"));
    fireEvent.mouseDown(document.querySelector(".compose-overlay")!);
    expect(onClose).toHaveBeenCalledTimes(1);
    view.unmount();
    await act(async () => reply.resolve({ notFound: [], messageIds: ["n1"] }));
    expect(onSent).toHaveBeenCalledTimes(1);
    // Closing is for the form that is open now, which may be a newer one.
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("Enter", () => {
  it.each([TO_LABEL, "Konu"])("in %s sends nothing and keeps the form open", async (label) => {
    mount();
    await fill("a@velto.example", "Konu", "Mesaj");
    await userEvent.type(field(label), "{Enter}");
    await act(async () => {});
    expect(sends()).toEqual([]);
    expect(onClose).not.toHaveBeenCalled();
    expect(document.querySelector(".error-text")).toBeNull();
    expect(button("Gönder")).toBeEnabled();
  });

  it("in an empty form shows no error line", async () => {
    mount();
    await userEvent.type(field(TO_LABEL), "{Enter}");
    expect(document.querySelector(".error-text")).toBeNull();
  });

  it("in Mesaj starts a new line; Gönder still sends", async () => {
    mount();
    await fill("a@velto.example", "Konu", "");
    await userEvent.type(field("Mesaj"), "Satır 1{Enter}Satır 2");
    expect(sends()).toEqual([]);
    expect(field("Mesaj")).toHaveValue("Satır 1\nSatır 2");
    await send();
    expect(sends()).toEqual([
      { toEveltoAddresses: ["a@velto.example"], subject: "Konu", body: "Satır 1\nSatır 2", attachmentPaths: [] },
    ]);
    expect(events).toEqual(["sent", "close"]);
  });
});
