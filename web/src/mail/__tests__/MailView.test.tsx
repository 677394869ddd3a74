import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeIpc } from "../../test/fakeIpc";
import { formatMailDate } from "../mailFormat";
import {
  deferred,
  httpFailure,
  installMailService,
  NETWORK_FAILURE,
  NETWORK_TEXT,
  makeMailbox,
  renderMail,
  type Mailbox,
} from "./mailFixture";

const { start } = vi.hoisted(() => ({
  start: vi.fn<(urlPath: string, savePath: string, filename: string) => Promise<void>>(),
}));
vi.mock("../../downloads", () => ({ useDownloads: () => ({ start }) }));

let mailbox: Mailbox;
let ipc: FakeIpc;

beforeEach(() => {
  mailbox = makeMailbox();
  ipc = installMailService(mailbox);
  start.mockReset();
  start.mockResolvedValue(undefined);
});

const gets = () => ipc.calls("api_get").map((args) => args.path as string);
const listGets = () => gets().filter((path) => /^\/mail\/(inbox\?|sent($|\?))/.test(path));
const countGets = () => gets().filter((path) => path === "/mail/inbox/unread-count").length;
const button = (name: string) => screen.getByRole("button", { name });
const queryButton = (name: string) => screen.queryByRole("button", { name });
const tab = (label: string) => screen.getByRole("button", { name: new RegExp(`^${label}`) });
const entry = (subject: string) => {
  const found = [...document.querySelectorAll<HTMLElement>(".mail-list-item")].find(
    (item) => item.querySelector(".mail-item-subject")!.textContent!.replace(/^★ /, "") === subject,
  );
  if (!found) throw new Error(`no list entry ${subject}`);
  return found;
};
const errorLine = () => document.querySelector(".error-text");
const paneText = () => document.querySelector(".mail-detail")!.textContent;

async function mount(props = {}) {
  const view = renderMail(props);
  await screen.findByText("Toplantı notları");
  return view;
}

async function openEntry(subject: string, detailSubject = subject) {
  await userEvent.click(entry(subject));
  await screen.findByRole("heading", { name: detailSubject, level: 3 });
}

async function chooseFolder(label: string, firstSubject?: string) {
  await userEvent.click(tab(label));
  if (firstSubject) await screen.findByText(firstSubject, { selector: ".mail-item-subject" });
}

describe("mail view layout", () => {
  it("shows the toolbar, the folders with the unread badge and the list", async () => {
    await mount();
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Velto Mail · 3 okunmamış");
    expect(button("Engellenenler")).toHaveClass("button-secondary", "button");
    expect(button("Yeni Mail")).toHaveClass("button");
    const tabs = [...document.querySelectorAll(".mail-folder-tab")];
    expect(tabs.map((t) => t.textContent)).toEqual(["Gelen Kutusu3", "Spam", "Çöp Kutusu", "Gönderilenler"]);
    expect(tabs[0]).toHaveClass("active");
    expect(within(tabs[0] as HTMLElement).getByText("3")).toHaveClass("badge");
    expect(screen.getByPlaceholderText("Ara…")).toHaveValue("");
    expect(screen.getByLabelText("Sadece favoriler")).not.toBeChecked();

    const unread = entry("Toplantı notları");
    expect(unread).toHaveClass("mail-list-item", "unread");
    expect(within(unread).getByText("ayse@velto.example")).toHaveClass("mail-item-from");
    expect(within(unread).getByText(formatMailDate("2025-03-01T09:30:00.000Z"))).toHaveClass("mail-item-date");
    expect(entry("Fatura")).not.toHaveClass("unread");
    expect(entry("Fatura").querySelector(".mail-item-subject")).toHaveTextContent(/^★ Fatura$/);
    expect(button("Klasörü Boşalt")).toHaveClass("button-ghost");
    expect(screen.getByText("Okumak için bir mesaj seç.")).toHaveClass("mail-empty-detail");
  });

  it("shows no unread figure while the count is 0, and keeps the last count when it fails", async () => {
    mailbox.unread = 0;
    const view = await mount();
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent(/^Velto Mail$/);
    expect(document.querySelector(".mail-folder-tab .badge")).toBeNull();

    mailbox.unread = 4;
    view.notify({ application_id: "velto_mail" });
    await waitFor(() =>
      expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Velto Mail · 4 okunmamış"),
    );
    const answer = ipc.invoke.getMockImplementation()!;
    ipc.invoke.mockImplementation((command, args) =>
      command === "api_get" && args?.path === "/mail/inbox/unread-count"
        ? Promise.reject(NETWORK_FAILURE)
        : answer(command, args),
    );
    const loads = listGets().length;
    view.notify({ application_id: "velto_mail" });
    await waitFor(() => expect(listGets()).toHaveLength(loads + 1));
    await act(async () => {});
    expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Velto Mail · 4 okunmamış");
    expect(errorLine()).toBeNull();
  });

  it("shows the loading line until the first answer, then keeps the last list while a load runs", async () => {
    const pending = deferred<unknown>();
    ipc.handle("api_get", ({ path }: Record<string, unknown>) =>
      String(path).startsWith("/mail/inbox?") ? pending.promise : { count: 0 },
    );
    renderMail();
    expect(screen.getByText("Yükleniyor…")).toHaveClass("empty-state");
    await act(async () => pending.resolve([]));
    expect(screen.getByText("Mesaj yok.")).toHaveClass("empty-state");
    expect(queryButton("Klasörü Boşalt")).toBeNull();
  });

  // Items that are no record with an id (null, a number, a text, a list, an object without an id) are left out.
  const ODD_ITEMS = [null, 7, "<b>metin</b>", [], true, { id: null }, {}, { id: {} }, { id: "" }];

  it.each([
    ["Gelen Kutusu", "/mail/inbox?", { id: "x1", from: "a@velto.example", subject: "Tek kayıt", readAt: null }],
    ["Gönderilenler", "/mail/sent", { id: "x2", to: "b@velto.example", subject: "Tek kayıt" }],
  ])("%s: skips list items that are not records", async (label, prefix, record) => {
    const answer = ipc.invoke.getMockImplementation()!;
    ipc.invoke.mockImplementation((command, args) =>
      command === "api_get" && String(args?.path).startsWith(prefix)
        ? Promise.resolve([...ODD_ITEMS, record])
        : answer(command, args),
    );
    renderMail();
    if (label !== "Gelen Kutusu") await chooseFolder(label);
    await screen.findByText("Tek kayıt", { selector: ".mail-item-subject" });
    expect(document.querySelectorAll(".mail-list-item")).toHaveLength(1);
    expect(errorLine()).toBeNull();
  });

  it("formats a date that is not a date as its raw text", () => {
    expect(formatMailDate("dün")).toBe("dün");
  });
});

describe("list queries", () => {
  it("sends one form-encoded request per keystroke in a received folder", async () => {
    await mount();
    await userEvent.click(screen.getByLabelText("Sadece favoriler"));
    await userEvent.type(screen.getByPlaceholderText("Ara…"), "hello world");
    const paths = listGets();
    // mount, the favourites box, then one per character
    expect(paths).toHaveLength(2 + "hello world".length);
    expect(paths[0]).toBe("/mail/inbox?folder=INBOX");
    expect(paths[1]).toBe("/mail/inbox?folder=INBOX&favorites=true");
    expect(paths.at(-1)).toBe("/mail/inbox?folder=INBOX&q=hello+world&favorites=true");
  });

  it("percent-encodes the search in SENT and offers no favourites filter there", async () => {
    await mount();
    await userEvent.type(screen.getByPlaceholderText("Ara…"), "hello world");
    await chooseFolder("Gönderilenler", "Rapor");
    expect(listGets().at(-1)).toBe("/mail/sent?q=hello%20world");
    expect(screen.queryByLabelText("Sadece favoriler")).toBeNull();
  });

  it.each([
    ["a search of spaces only sends no q", "INBOX", "   ", "/mail/inbox?folder=INBOX"],
    ["in SENT too", "SENT", "   ", "/mail/sent"],
    ["the text is trimmed", "INBOX", "  ş ğ  ", "/mail/inbox?folder=INBOX&q=%C5%9F+%C4%9F"],
    ["trimmed in SENT", "SENT", " a&b ", "/mail/sent?q=a%26b"],
  ])("%s", async (_name, folder, text, path) => {
    await mount();
    if (folder === "SENT") await chooseFolder("Gönderilenler", "Rapor");
    fireEvent.change(screen.getByPlaceholderText("Ara…"), { target: { value: text } });
    await waitFor(() => expect(listGets().at(-1)).toBe(path));
  });

  it("keeps the favourites setting from SPAM through SENT and applies it again", async () => {
    await mount();
    await chooseFolder("Spam", "Kampanya");
    await userEvent.click(screen.getByLabelText("Sadece favoriler"));
    await chooseFolder("Gönderilenler", "Rapor");
    await chooseFolder("Spam", "Kampanya");
    expect(listGets().slice(-3)).toEqual([
      "/mail/inbox?folder=SPAM&favorites=true",
      "/mail/sent",
      "/mail/inbox?folder=SPAM&favorites=true",
    ]);
    expect(screen.getByLabelText("Sadece favoriler")).toBeChecked();
  });

  it("loads nothing when the current folder's tab is chosen again", async () => {
    await mount();
    await userEvent.click(tab("Gelen Kutusu"));
    expect(listGets()).toEqual(["/mail/inbox?folder=INBOX"]);
  });

  it("shows the answer of the newest load when an older one answers last", async () => {
    const slow = deferred<unknown>();
    await mount();
    const answer = ipc.invoke.getMockImplementation()!;
    ipc.invoke.mockImplementation((command, args) =>
      command === "api_get" && args?.path === "/mail/inbox?folder=INBOX&q=a" ? slow.promise : answer(command, args),
    );
    fireEvent.change(screen.getByPlaceholderText("Ara…"), { target: { value: "a" } });
    fireEvent.change(screen.getByPlaceholderText("Ara…"), { target: { value: "ab" } });
    await waitFor(() => expect(listGets().at(-1)).toBe("/mail/inbox?folder=INBOX&q=ab"));
    await act(async () => slow.resolve([]));
    expect(screen.getByText("Toplantı notları")).toBeInTheDocument();
  });

  it.each([
    ["a network failure", NETWORK_FAILURE, NETWORK_TEXT],
    [
      "the service's message",
      httpFailure(500, { error: "X", message: "Posta sunucusu meşgul." }),
      "Posta sunucusu meşgul.",
    ],
  ])("shows %s when a load fails and keeps the list", async (_name, failure, text) => {
    await mount();
    const answer = ipc.invoke.getMockImplementation()!;
    ipc.invoke.mockImplementation((command, args) =>
      command === "api_get" && String(args?.path).startsWith("/mail/inbox?")
        ? Promise.reject(failure)
        : answer(command, args),
    );
    await userEvent.type(screen.getByPlaceholderText("Ara…"), "x");
    expect(await screen.findByText(text)).toHaveClass("error-text");
    expect(screen.getByText("Toplantı notları")).toBeInTheDocument();
  });
});

describe("reading a message", () => {
  it("highlights at once, shows the detail, drops the bold and reloads the count", async () => {
    const detail = deferred<unknown>();
    await mount();
    const answer = ipc.invoke.getMockImplementation()!;
    ipc.invoke.mockImplementation((command, args) =>
      command === "api_get" && args?.path === "/mail/inbox/m1" ? detail.promise : answer(command, args),
    );
    const counts = countGets();
    await userEvent.click(entry("Toplantı notları"));
    expect(entry("Toplantı notları")).toHaveClass("selected", "unread");
    expect(paneText()).toBe("Okumak için bir mesaj seç.");

    mailbox.unread = 2;
    await act(async () => detail.resolve({ ...mailbox.details[0], readAt: "2025-03-03T12:00:00.000Z" }));
    expect(entry("Toplantı notları")).not.toHaveClass("unread");
    expect(countGets()).toBe(counts + 1);
    await waitFor(() =>
      expect(screen.getByRole("heading", { level: 2 })).toHaveTextContent("Velto Mail · 2 okunmamış"),
    );

    expect(screen.getByRole("heading", { level: 3, name: "Toplantı notları" })).toHaveClass("mail-detail-subject");
    expect(document.querySelector(".mail-detail-meta")).toHaveTextContent(
      `Gönderen: ayse@velto.example · ${formatMailDate("2025-03-01T09:30:00.000Z")}`,
    );
    // Line breaks and leading spaces of the body are kept.
    expect(document.querySelector(".mail-detail-body")!.textContent).toBe("Merhaba,\n  notlar ekte.");
    const actions = [...document.querySelectorAll(".mail-detail-actions button")].map((b) => b.textContent);
    expect(actions).toEqual(["☆ Favori", "Önemli", "Çöpe Taşı", "Spam İşaretle", "Sil"]);
    expect(button("Sil")).toHaveClass("button-danger", "button");
    const row = screen.getByText("rapor.pdf", { selector: "bdi" }).closest(".mail-attachment-row")!;
    expect(row.querySelector("span")).toHaveTextContent(/^rapor\.pdf · 1\.5 KB$/);
    expect(within(row as HTMLElement).getByRole("button", { name: "İndir" })).toHaveClass("button-ghost");
    expect(screen.getByText("Ekler")).toHaveClass("section-title");
  });

  it("shows a sent message with its recipients and only Sil, without reloading the count", async () => {
    await mount();
    await chooseFolder("Gönderilenler", "Rapor");
    const counts = countGets();
    await openEntry("Rapor");
    expect(gets().at(-1)).toBe("/mail/sent/o1");
    expect(entry("Rapor").querySelector(".mail-item-from")).toHaveTextContent("zeynep@velto.example");
    expect(document.querySelector(".mail-detail-meta")).toHaveTextContent(/^Alıcı: zeynep@velto\.example · /);
    expect([...document.querySelectorAll(".mail-detail-actions button")].map((b) => b.textContent)).toEqual(["Sil"]);
    expect(screen.queryByText("Ekler")).toBeNull();
    expect(countGets()).toBe(counts);
    expect(queryButton("Klasörü Boşalt")).toBeNull();
  });

  it.each([
    ["INBOX", "Gelen Kutusu", "Fatura", ["★ Favori", "Önemli ✓", "Çöpe Taşı", "Spam İşaretle", "Sil"]],
    ["SPAM", "Spam", "Kampanya", ["☆ Favori", "Önemli", "Çöpe Taşı", "Gelen Kutusuna Taşı", "Sil"]],
    ["TRASH", "Çöp Kutusu", "Eski duyuru", ["☆ Favori", "Önemli", "Spam İşaretle", "Gelen Kutusuna Taşı", "Sil"]],
  ])("offers in %s the moves to the other folders", async (_folder, label, subject, actions) => {
    await mount();
    if (label !== "Gelen Kutusu") await chooseFolder(label, subject);
    await openEntry(subject);
    expect([...document.querySelectorAll(".mail-detail-actions button")].map((b) => b.textContent)).toEqual(actions);
  });

  it("shows the service's text when a message cannot be opened, and a plain failure as its own text", async () => {
    await mount();
    mailbox.details.splice(1, 1);
    await userEvent.click(entry("Fatura"));
    expect(await screen.findByText("Mesaj bulunamadı.")).toHaveClass("error-text");
    expect(entry("Fatura")).toHaveClass("selected");

    ipc.fail("api_get", httpFailure(500));
    await userEvent.click(entry("Toplantı notları"));
    expect(await screen.findByText("Sunucu hatası (500).")).toBeInTheDocument();
  });
});

describe("flags, moves, deletion", () => {
  it("toggles a flag: shows the new value at once, sends it and reloads, which closes the message", async () => {
    const patch = deferred<unknown>();
    ipc.handle("api_patch", () => patch.promise);
    await mount();
    await openEntry("Toplantı notları");
    const loads = listGets().length;
    await userEvent.click(button("☆ Favori"));
    expect(button("★ Favori")).toBeInTheDocument();
    expect(ipc.calls("api_patch")).toEqual([{ path: "/mail/inbox/m1", body: { isFavorite: true } }]);
    await act(async () => patch.resolve(null));
    expect(listGets()).toHaveLength(loads + 1);
    expect(paneText()).toBe("Okumak için bir mesaj seç.");
  });

  it.each([
    ["a network failure", NETWORK_FAILURE, NETWORK_TEXT],
    ["the service's message", httpFailure(403, { error: "FORBIDDEN", message: "İzin yok." }), "İzin yok."],
  ])("keeps the new value when the flag change fails with %s", async (_name, failure, text) => {
    ipc.fail("api_patch", failure);
    await mount();
    await openEntry("Fatura");
    const loads = listGets().length;
    await userEvent.click(button("Önemli ✓"));
    expect(await screen.findByText(text)).toHaveClass("error-text");
    expect(ipc.calls("api_patch")).toEqual([{ path: "/mail/inbox/m2", body: { isImportant: false } }]);
    expect(button("Önemli")).toBeInTheDocument();
    expect(listGets()).toHaveLength(loads);
  });

  it.each([
    ["Gelen Kutusu", "Toplantı notları", "Çöpe Taşı", "m1", "TRASH"],
    ["Gelen Kutusu", "Toplantı notları", "Spam İşaretle", "m1", "SPAM"],
    ["Çöp Kutusu", "Eski duyuru", "Gelen Kutusuna Taşı", "t1", "INBOX"],
  ])("moves from %s: %s with %s", async (label, subject, action, id, target) => {
    await mount();
    if (label !== "Gelen Kutusu") await chooseFolder(label, subject);
    await openEntry(subject);
    const loads = listGets().length;
    const counts = countGets();
    await userEvent.click(button(action));
    expect(ipc.calls("api_patch")).toEqual([{ path: `/mail/inbox/${id}`, body: { folder: target } }]);
    await waitFor(() => expect(listGets()).toHaveLength(loads + 1));
    expect(countGets()).toBe(counts + 1);
    expect(paneText()).toBe("Okumak için bir mesaj seç.");
    expect(document.querySelector(".mail-list-item.selected")).toBeNull();
  });

  it("keeps the message open when a move fails", async () => {
    ipc.fail("api_patch", NETWORK_FAILURE);
    await mount();
    await openEntry("Toplantı notları");
    await userEvent.click(button("Çöpe Taşı"));
    expect(await screen.findByText(NETWORK_TEXT)).toBeInTheDocument();
    expect(screen.getByRole("heading", { level: 3, name: "Toplantı notları" })).toBeInTheDocument();
  });

  it.each([
    ["SENT, yes", "Gönderilenler", "Rapor", true, "/mail/sent/o1"],
    ["TRASH, yes", "Çöp Kutusu", "Eski duyuru", true, "/mail/inbox/t1"],
    ["INBOX, no", "Gelen Kutusu", "Toplantı notları", false, null],
  ])("deletes after the question: %s", async (_name, label, subject, answer, path) => {
    ipc.handleOp("dialog:confirm", answer);
    await mount();
    if (label !== "Gelen Kutusu") await chooseFolder(label, subject);
    await openEntry(subject);
    const loads = listGets().length;
    await userEvent.click(button("Sil"));
    await waitFor(() =>
      expect(ipc.op).toHaveBeenCalledWith("dialog:confirm", {
        message: "Bu mesajı kalıcı olarak silmek istiyor musun?",
      }),
    );
    if (path === null) {
      await act(async () => {});
      expect(ipc.calls("api_delete")).toEqual([]);
      expect(screen.getByRole("heading", { level: 3, name: subject })).toBeInTheDocument();
      return;
    }
    expect(ipc.calls("api_delete")).toEqual([{ path, body: null }]);
    await waitFor(() => expect(listGets()).toHaveLength(loads + 1));
    expect(paneText()).toBe("Okumak için bir mesaj seç.");
  });

  it("says so when the deletion fails", async () => {
    ipc.handleOp("dialog:confirm", true);
    ipc.fail("api_delete", httpFailure(404, { error: "MESSAGE_NOT_FOUND" }));
    await mount();
    await openEntry("Fatura");
    await userEvent.click(button("Sil"));
    expect(await screen.findByText("Mesaj bulunamadı.")).toBeInTheDocument();
    // The question itself failing is not an ApiError: the view's own text.
    ipc.failOp("dialog:confirm", "dialog failed");
    await userEvent.click(button("Sil"));
    expect(await screen.findByText("Silinemedi.")).toBeInTheDocument();
  });
});

describe("emptying a folder", () => {
  it.each([
    ["Spam", "Kampanya", "SPAM", "Spam klasörünü boşaltmak istiyor musun?"],
    ["Çöp Kutusu", "Eski duyuru", "TRASH", "Çöp Kutusu klasörünü boşaltmak istiyor musun?"],
    ["Gelen Kutusu", "Toplantı notları", "INBOX", "Gelen Kutusu klasörünü boşaltmak istiyor musun?"],
  ])("asks about %s and empties it on yes", async (label, subject, key, question) => {
    ipc.handleOp("dialog:confirm", true);
    await mount();
    if (label !== "Gelen Kutusu") await chooseFolder(label, subject);
    const loads = listGets().length;
    const counts = countGets();
    await userEvent.click(button("Klasörü Boşalt"));
    expect(ipc.op).toHaveBeenCalledWith("dialog:confirm", { message: question });
    await waitFor(() => expect(ipc.calls("api_post")).toEqual([{ path: `/mail/inbox/empty/${key}`, body: null }]));
    await waitFor(() => expect(listGets()).toHaveLength(loads + 1));
    expect(countGets()).toBe(counts + 1);
  });

  it("does nothing on no, and says so when emptying fails", async () => {
    ipc.handleOp("dialog:confirm", false);
    await mount();
    await userEvent.click(button("Klasörü Boşalt"));
    await act(async () => {});
    expect(ipc.calls("api_post")).toEqual([]);

    ipc.handleOp("dialog:confirm", true);
    ipc.fail("api_post", httpFailure(500));
    await userEvent.click(button("Klasörü Boşalt"));
    expect(await screen.findByText("Sunucu hatası (500).")).toBeInTheDocument();

    ipc.failOp("dialog:confirm", "dialog failed");
    await userEvent.click(button("Klasörü Boşalt"));
    expect(await screen.findByText("Klasör boşaltılamadı.")).toBeInTheDocument();
  });
});

describe("attachments", () => {
  it("asks where to save and starts the download there", async () => {
    ipc.handleOp("dialog:save", "/home/ayse/İndirilenler/rapor.pdf");
    await mount();
    await openEntry("Toplantı notları");
    await userEvent.click(button("İndir"));
    expect(ipc.op).toHaveBeenCalledWith("dialog:save", { defaultPath: "rapor.pdf" });
    await waitFor(() =>
      expect(start).toHaveBeenCalledWith("/mail/attachments/a1", "/home/ayse/İndirilenler/rapor.pdf", "rapor.pdf"),
    );
    expect(errorLine()).toBeNull();
  });

  it.each([
    ["a path", "../../.config/autostart/x.desktop", "x.desktop", "../../.config/autostart/x.desktop"],
    ["a hidden name", ".bashrc", "bashrc", ".bashrc"],
    ["a direction override", "fatura\u202efdp.exe", "faturafdp.exe", "faturafdp.exe"],
    ["controls and a backslash", "C:\\Temp\\sat\u0000ır\n.txt", "satır.txt", "C:\\Temp\\sat\u0000ır\n.txt"],
  ])("suggests only a plain name for %s and shows the name isolated", async (_name, filename, plain, shown) => {
    mailbox.details[0].attachments = [{ id: "a1", filename, sizeBytes: 10 }];
    ipc.handleOp("dialog:save", `/home/ayse/İndirilenler/${plain}`);
    await mount();
    await openEntry("Toplantı notları");
    const name = document.querySelector(".mail-attachment-row bdi")!;
    expect(name.textContent).toBe(shown);
    expect(name.closest("span")!.textContent).toBe(`${shown} · 10 B`);
    await userEvent.click(button("İndir"));
    expect(ipc.op).toHaveBeenCalledWith("dialog:save", { defaultPath: plain });
    await waitFor(() =>
      expect(start).toHaveBeenCalledWith("/mail/attachments/a1", `/home/ayse/İndirilenler/${plain}`, plain),
    );
  });

  it.each<[string, unknown]>([
    ["dots only", ".."],
    ["no name at all", undefined],
  ])("suggests no name for %s and names the download after the chosen file", async (_name, filename) => {
    mailbox.details[0].attachments = [{ id: "a1", filename: filename as string, sizeBytes: 10 }];
    ipc.handleOp("dialog:save", "/home/ayse/ek.bin");
    await mount();
    await openEntry("Toplantı notları");
    await userEvent.click(button("İndir"));
    expect(ipc.op).toHaveBeenCalledWith("dialog:save", {});
    await waitFor(() => expect(start).toHaveBeenCalledWith("/mail/attachments/a1", "/home/ayse/ek.bin", "ek.bin"));
    expect(errorLine()).toBeNull();
  });

  it("starts nothing when the save dialog is cancelled", async () => {
    ipc.handleOp("dialog:save", null);
    await mount();
    await openEntry("Toplantı notları");
    await userEvent.click(button("İndir"));
    await act(async () => {});
    expect(start).not.toHaveBeenCalled();
    expect(errorLine()).toBeNull();
  });

  it.each([
    ["the download command fails", () => start.mockRejectedValue("NOT_FOUND")],
    ["the save dialog fails", () => ipc.failOp("dialog:save", "dialog failed")],
  ])("shows its own text when %s", async (_name, arrange) => {
    ipc.handleOp("dialog:save", "/tmp/rapor.pdf");
    arrange();
    await mount();
    await openEntry("Toplantı notları");
    await userEvent.click(button("İndir"));
    expect(await screen.findByText("Ek indirme başlatılamadı.")).toHaveClass("error-text");
    expect(screen.getByRole("heading", { level: 3, name: "Toplantı notları" })).toBeInTheDocument();
  });
});

describe("blocked senders", () => {
  const overlay = () => document.querySelector(".compose-overlay") as HTMLElement;

  it("opens at once, lists the answer and unblocks an entry", async () => {
    const list = deferred<unknown>();
    await mount();
    const answer = ipc.invoke.getMockImplementation()!;
    ipc.invoke.mockImplementation((command, args) =>
      command === "api_get" && args?.path === "/mail/blocked" ? list.promise : answer(command, args),
    );
    await userEvent.click(button("Engellenenler"));
    const dialog = screen.getByRole("dialog");
    expect(dialog).toHaveClass("compose-card", "glass-strong");
    expect(overlay().parentElement).toBe(document.body);
    expect(within(dialog).getByRole("heading", { name: "Engellenen Gönderenler" })).toHaveClass("section-title");
    expect(within(dialog).getByText("Yükleniyor…")).toHaveClass("empty-state");

    await act(async () =>
      list.resolve([
        { id: 7, eveltoAddress: "spam@velto.example" },
        { id: 8, eveltoAddress: "reklam@velto.example" },
      ]),
    );
    const row = within(dialog).getByText("spam@velto.example").closest(".linked-row") as HTMLElement;
    expect(row.parentElement).toHaveClass("blocked-list");
    await userEvent.click(within(row).getByRole("button", { name: "Engeli Kaldır" }));
    expect(ipc.calls("api_delete")).toEqual([{ path: "/mail/blocked/7", body: null }]);
    await waitFor(() => expect(within(dialog).queryByText("spam@velto.example")).toBeNull());
    expect(within(dialog).getByText("reklam@velto.example")).toBeInTheDocument();
  });

  it("skips blocked entries that are not records", async () => {
    await mount();
    ipc.handle("api_get", [
      null,
      7,
      "<b>metin</b>",
      [],
      {},
      { id: [9] },
      { id: 9, eveltoAddress: "tek@velto.example" },
    ]);
    await userEvent.click(button("Engellenenler"));
    const dialog = screen.getByRole("dialog");
    await within(dialog).findByText("tek@velto.example");
    expect(within(dialog).getAllByRole("button", { name: "Engeli Kaldır" })).toHaveLength(1);
  });

  it("says when nobody is blocked; closes with Kapat or a press on the overlay, not inside the card", async () => {
    await mount();
    await userEvent.click(button("Engellenenler"));
    expect(await screen.findByText("Engellenen kimse yok.")).toHaveClass("empty-state");
    fireEvent.mouseDown(screen.getByRole("dialog"));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    fireEvent.mouseDown(overlay());
    expect(screen.queryByRole("dialog")).toBeNull();

    await userEvent.click(button("Engellenenler"));
    await userEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Kapat" }));
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("shows the failures of the list and of unblocking in the view's error line", async () => {
    await mount();
    ipc.fail("api_get", NETWORK_FAILURE);
    await userEvent.click(button("Engellenenler"));
    expect(await screen.findByText(NETWORK_TEXT)).toHaveClass("error-text");
    expect(within(screen.getByRole("dialog")).getByText("Yükleniyor…")).toBeInTheDocument();

    ipc.handle("api_get", [{ id: "b1", eveltoAddress: "x@velto.example" }]);
    ipc.fail("api_delete", httpFailure(500));
    fireEvent.mouseDown(overlay());
    await userEvent.click(button("Engellenenler"));
    await userEvent.click(await screen.findByRole("button", { name: "Engeli Kaldır" }));
    expect(await screen.findByText("Sunucu hatası (500).")).toBeInTheDocument();
    expect(screen.getByText("x@velto.example")).toBeInTheDocument();
  });
});

describe("live refresh", () => {
  it.each([
    ["a mail notification", (v: ReturnType<typeof renderMail>) => v.notify({ application_id: "velto_mail" })],
    ["the mailbox signal", (v: ReturnType<typeof renderMail>) => v.signal("velto_mail.mailbox")],
  ])("%s reloads the list and count with nothing selected, only the count while reading", async (_name, arrive) => {
    const view = await mount();
    const loads = listGets().length;
    const counts = countGets();
    arrive(view);
    await waitFor(() => expect(countGets()).toBe(counts + 1));
    expect(listGets()).toHaveLength(loads + 1);

    await openEntry("Fatura");
    const loadsWhileReading = listGets().length;
    const countsWhileReading = countGets();
    arrive(view);
    await waitFor(() => expect(countGets()).toBe(countsWhileReading + 1));
    expect(listGets()).toHaveLength(loadsWhileReading);
    expect(screen.getByRole("heading", { level: 3, name: "Fatura" })).toBeInTheDocument();
  });

  it("ignores other applications and other topics", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const view = await mount();
      const calls = ipc.invoke.mock.calls.length;
      view.notify({ application_id: "velto_id" });
      view.signal("velto_id.profile");
      await act(() => vi.advanceTimersByTimeAsync(1000));
      expect(ipc.invoke.mock.calls.length).toBe(calls);
    } finally {
      vi.useRealTimers();
    }
  });

  it("refreshes once for a burst of signals, 250 ms after the first", async () => {
    const view = await mount();
    // Timers that move only when told: ones that also follow real time let a
    // busy machine run the window out between two steps.
    vi.useFakeTimers();
    try {
      const loads = listGets().length;
      view.signal("velto_mail.mailbox");
      await act(() => vi.advanceTimersByTimeAsync(100));
      view.signal("velto_mail.mailbox");
      await act(() => vi.advanceTimersByTimeAsync(100));
      expect(listGets()).toHaveLength(loads);
      await act(() => vi.advanceTimersByTimeAsync(60));
      expect(listGets()).toHaveLength(loads + 1);
      await act(() => vi.advanceTimersByTimeAsync(1000));
      expect(listGets()).toHaveLength(loads + 1);
    } finally {
      vi.useRealTimers();
    }
  });

  it("sends nothing while the view sits still", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      await mount();
      await openEntry("Fatura");
      const calls = ipc.invoke.mock.calls.length;
      await act(() => vi.advanceTimersByTimeAsync(10 * 60_000));
      expect(ipc.invoke.mock.calls.length).toBe(calls);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("a message handed over by the frame", () => {
  it("opens once the first list answer is there and reports it handled at once", async () => {
    const list = deferred<unknown>();
    const answer = ipc.invoke.getMockImplementation()!;
    ipc.invoke.mockImplementation((command, args) =>
      command === "api_get" && args?.path === "/mail/inbox?folder=INBOX" ? list.promise : answer(command, args),
    );
    const onFocusHandled = vi.fn();
    const view = renderMail({ focusMessageId: "m2", onFocusHandled });
    await act(async () => {});
    expect(onFocusHandled).not.toHaveBeenCalled();
    expect(gets()).not.toContain("/mail/inbox/m2");

    await act(async () => list.resolve([]));
    expect(onFocusHandled).toHaveBeenCalledTimes(1);
    expect(gets()).toContain("/mail/inbox/m2");
    view.rerender({ focusMessageId: null, onFocusHandled });
    expect(await screen.findByRole("heading", { level: 3, name: "Fatura" })).toBeInTheDocument();
    expect(onFocusHandled).toHaveBeenCalledTimes(1);
  });

  it("switches to INBOX first when another folder shows", async () => {
    // As the frame does: the handled id is cleared.
    const onFocusHandled = vi.fn(() => queueMicrotask(() => view.rerender({ focusMessageId: null, onFocusHandled })));
    const view = await mount({ onFocusHandled });
    await chooseFolder("Spam", "Kampanya");
    view.rerender({ focusMessageId: "m1", onFocusHandled });
    await screen.findByRole("heading", { level: 3, name: "Toplantı notları" });
    expect(tab("Gelen Kutusu")).toHaveClass("active");
    expect(listGets().at(-1)).toBe("/mail/inbox?folder=INBOX");
    expect(onFocusHandled).toHaveBeenCalledTimes(1);
  });

  it("shows the service's text for an id it does not know", async () => {
    const onFocusHandled = vi.fn();
    renderMail({ focusMessageId: "nope", onFocusHandled });
    expect(await screen.findByText("Mesaj bulunamadı.")).toHaveClass("error-text");
    expect(onFocusHandled).toHaveBeenCalledTimes(1);
  });
});

describe("compose", () => {
  it("opens the form over the view; a send reloads the list only in SENT", async () => {
    ipc.handle("mail_send", { notFound: [], messageIds: ["n1"] });
    await mount();
    const send = async () => {
      await userEvent.click(button("Yeni Mail"));
      const dialog = screen.getByRole("dialog");
      await userEvent.type(
        within(dialog).getByLabelText("Kime (E-Velto adresleri, virgülle ayır)"),
        "zeynep@velto.example",
      );
      await userEvent.type(within(dialog).getByLabelText("Konu"), "Merhaba");
      await userEvent.type(within(dialog).getByLabelText("Mesaj"), "Nasılsın?");
      await userEvent.click(within(dialog).getByRole("button", { name: "Gönder" }));
      await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    };

    let loads = listGets().length;
    await send();
    expect(listGets()).toHaveLength(loads);

    await chooseFolder("Gönderilenler", "Rapor");
    loads = listGets().length;
    await send();
    expect(listGets()).toHaveLength(loads + 1);
    expect(listGets().at(-1)).toBe("/mail/sent");
  });

  it("a send that ends after its form was closed leaves a newer form open with what was typed", async () => {
    const reply = deferred<unknown>();
    ipc.handle("mail_send", () => reply.promise);
    await mount();
    await chooseFolder("Gönderilenler", "Rapor");
    await userEvent.click(button("Yeni Mail"));
    fireEvent.change(screen.getByLabelText("Kime (E-Velto adresleri, virgülle ayır)"), {
      target: { value: "zeynep@velto.example" },
    });
    fireEvent.change(screen.getByLabelText("Konu"), { target: { value: "İlk" } });
    fireEvent.change(screen.getByLabelText("Mesaj"), { target: { value: "Yavaş giden mail" } });
    await userEvent.click(button("Gönder"));
    fireEvent.mouseDown(document.querySelector(".compose-overlay")!);
    expect(screen.queryByRole("dialog")).toBeNull();

    await userEvent.click(button("Yeni Mail"));
    fireEvent.change(screen.getByLabelText("Konu"), { target: { value: "Yarım kalan" } });
    const loads = listGets().length;
    await act(async () => reply.resolve({ notFound: [], messageIds: ["n1"] }));
    // The first send still counts: SENT is loaded again.
    await waitFor(() => expect(listGets()).toHaveLength(loads + 1));
    expect(screen.getByRole("dialog")).toBeInTheDocument();
    expect(screen.getByLabelText("Konu")).toHaveValue("Yarım kalan");
    expect(button("Gönder")).toBeEnabled();
  });
});

describe("a long folder", () => {
  const VIEWPORT = 400;
  const ENTRY = 58;
  let scrollTop = 0;

  // jsdom lays nothing out: give the list's scrolling box a height and every entry one.
  beforeEach(() => {
    scrollTop = 0;
    const inList = (el: HTMLElement) => el.classList.contains("mail-list-scroll");
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
      return inList(this) ? VIEWPORT : 0;
    });
    vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockImplementation(function (this: HTMLElement) {
      return inList(this) ? 10_000_000 : 0;
    });
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("mail-list-item") ? ENTRY : 0;
    });
    mailbox.details.push(
      ...Array.from({ length: 2000 }, (_, i) => ({
        id: `b${i + 1}`,
        folder: "TRASH",
        from: `kisi${i + 1}@velto.example`,
        subject: `Toplu ${i + 1}`,
        sentAt: "2025-03-01T09:30:00.000Z",
        readAt: null,
        isFavorite: false,
        body: "",
      })),
    );
  });

  const subjects = () => [...document.querySelectorAll(".mail-item-subject")].map((el) => el.textContent);
  const scrollList = (top: number) =>
    act(() => {
      const list = document.querySelector<HTMLElement>(".mail-list-scroll")!;
      scrollTop = top;
      Object.defineProperty(list, "scrollTop", {
        configurable: true,
        get: () => scrollTop,
        set: (v) => (scrollTop = v),
      });
      list.dispatchEvent(new Event("scroll"));
    });

  it("keeps only the entries near the visible part in the document, and follows the scrolling", async () => {
    await mount();
    // A short folder is rendered whole.
    expect(document.querySelector(".mail-list-window")).toBeNull();
    await chooseFolder("Çöp Kutusu", "Toplu 1");
    const first = subjects();
    expect(first[0]).toBe("Eski duyuru");
    expect(first.length).toBeGreaterThanOrEqual(Math.ceil(VIEWPORT / ENTRY));
    expect(first.length).toBeLessThan(30);
    const window = document.querySelector<HTMLElement>(".mail-list-window")!;
    // The entries left out keep their room, so the box scrolls over the whole folder.
    expect(parseFloat(window.style.paddingBottom)).toBeGreaterThan(1900 * ENTRY);

    await scrollList(1000 * (ENTRY + 5.6));
    const later = subjects();
    expect(later).toContain("Toplu 1000");
    expect(later).not.toContain("Toplu 1");
    expect(later.length).toBeLessThan(30);
    expect(parseFloat(window.style.paddingTop)).toBeGreaterThan(900 * ENTRY);

    await openEntry("Toplu 1000");
    expect(entry("Toplu 1000")).toHaveClass("selected");
    expect(gets()).toContain("/mail/inbox/b1000");
  });
});
