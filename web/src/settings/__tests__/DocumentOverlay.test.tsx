import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../test/accountFixture";
import * as bridge from "../../lib/bridge";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { DocumentOverlay, type DocumentContent } from "../DocumentOverlay";
import { RELEASE_NOTES } from "../releaseNotes";

// The real bridge over the fake shell; apiGet is wrapped only so that one case can
// make it fail with something other than an ApiError.
vi.mock("../../lib/bridge", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../lib/bridge")>();
  return { ...actual, apiGet: vi.fn(actual.apiGet) };
});

const KVKK: DocumentContent = {
  title: "Kişisel Verilerin Korunması",
  updatedAt: "12 Kasım 2026",
  sections: [
    { heading: "Veri sorumlusu", body: ["Velto Teknoloji A.Ş. veri sorumlusudur."] },
    { heading: "Haklarınız", body: ["Bilgi talep edebilirsiniz.", "Silinmesini isteyebilirsiniz."] },
  ],
};
const AYDINLATMA: DocumentContent = {
  title: "Aydınlatma Metni",
  sections: [{ heading: "Amaç", body: ["Sizi bilgilendirmek için hazırlanmıştır."] }],
};

const HINT = "Bu metin, panelin bağlandığı sunucuda henüz yayınlanmamış olabilir.";

let ipc: FakeIpc;
beforeEach(() => {
  ipc = installFakeIpc();
});

const card = () => document.querySelector<HTMLElement>(".document-card")!;
const backdrop = () => document.querySelector<HTMLElement>(".document-overlay")!;
const closeButton = () => within(card()).getByRole("button", { name: "Kapat" });

/** Each section as its heading and paragraph texts, in display order. */
const sections = () =>
  [...document.querySelectorAll(".document-section")].map((s) => [
    s.querySelector("h3")!.textContent,
    [...s.querySelectorAll("p")].map((p) => p.textContent),
  ]);

describe("document overlay: a fetched text", () => {
  it("shows the loading line first, then the title, the update line and the sections", async () => {
    const answer = deferred<DocumentContent>();
    ipc.handle("api_get", () => answer.promise);
    render(<DocumentOverlay fetchPath="/legal/kvkk" onClose={() => {}} />);

    expect(ipc.calls("api_get")).toEqual([{ path: "/legal/kvkk" }]);
    expect(within(card()).getByText("Yükleniyor…")).toHaveClass("empty-state");
    expect(document.querySelector(".document-title")).toBeNull();

    await act(async () => answer.resolve(KVKK));
    expect(screen.queryByText("Yükleniyor…")).toBeNull();
    expect(screen.getByRole("heading", { name: KVKK.title })).toHaveClass("document-title");
    expect(document.querySelector(".document-updated")).toHaveTextContent(/^Son güncelleme: 12 Kasım 2026$/);
    expect(sections()).toEqual(KVKK.sections.map((s) => [s.heading, s.body]));
    expect(closeButton()).toHaveClass("button-secondary", "button");
    // The close button comes last, after the content.
    expect(card().lastElementChild).toBe(closeButton());
    // Outside any transformed card of the view, so the fixed layer covers the window.
    expect(backdrop().parentElement).toBe(document.body);
    expect(card()).toHaveClass("glass-strong");
  });

  it("shows no update line for a text without a date", async () => {
    ipc.handle("api_get", AYDINLATMA);
    render(<DocumentOverlay fetchPath="/legal/aydinlatma" onClose={() => {}} />);
    await screen.findByRole("heading", { name: "Aydınlatma Metni" });
    expect(document.querySelector(".document-updated")).toBeNull();
    expect(screen.queryByText(/Son güncelleme/)).toBeNull();
  });

  it.each([
    [
      "a 404 with the service's message",
      () =>
        ipc.fail(
          "api_get",
          JSON.stringify({ status: 404, body: { error: "DOCUMENT_NOT_FOUND", message: "Metin bulunamadı." } }),
        ),
      "Metin bulunamadı.",
    ],
    [
      "a 404 without a message",
      () => ipc.fail("api_get", JSON.stringify({ status: 404, body: { error: "NOT_FOUND" } })),
      "Sunucu hatası (404).",
    ],
    [
      "no connection",
      () => ipc.fail("api_get", JSON.stringify({ error: "NETWORK_ERROR", message: "Could not connect to server" })),
      "Velto sunucularına ulaşılamıyor. İnternet bağlantınızı kontrol edin.",
    ],
    [
      "a failure that is not an ApiError",
      () => vi.mocked(bridge.apiGet).mockRejectedValueOnce(new TypeError("boom")),
      "Metin yüklenemedi.",
    ],
  ])("after %s shows the message and the hint, and Kapat still closes", async (_case, arrange, message) => {
    arrange();
    const onClose = vi.fn();
    render(<DocumentOverlay fetchPath="/legal/kvkk" onClose={onClose} />);

    const error = await within(card()).findByText(message);
    expect(error).toHaveClass("error-text");
    expect(error.nextElementSibling).toHaveTextContent(HINT);
    expect(error.nextElementSibling).toHaveClass("empty-state");
    expect(screen.queryByText("Yükleniyor…")).toBeNull();
    expect(document.querySelector(".document-title")).toBeNull();

    await userEvent.click(closeButton());
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    ["an answer", (late: ReturnType<typeof deferred<DocumentContent>>) => late.resolve(KVKK)],
    [
      "a failure",
      (late: ReturnType<typeof deferred<DocumentContent>>) =>
        late.reject(JSON.stringify({ status: 500, body: { error: "INTERNAL" } })),
    ],
  ])("keeps the text of the current path when the earlier path's %s comes late", async (_case, settle) => {
    const late = deferred<DocumentContent>();
    ipc.handle("api_get", (args: Record<string, unknown>) => (args.path === "/legal/kvkk" ? late.promise : AYDINLATMA));
    const view = render(<DocumentOverlay fetchPath="/legal/kvkk" onClose={() => {}} />);
    view.rerender(<DocumentOverlay fetchPath="/legal/aydinlatma" onClose={() => {}} />);
    await screen.findByRole("heading", { name: "Aydınlatma Metni" });

    await act(async () => settle(late));
    expect(screen.getByRole("heading", { name: "Aydınlatma Metni" })).toBeInTheDocument();
    expect(screen.queryByText(KVKK.title)).toBeNull();
    expect(document.querySelector(".error-text")).toBeNull();
  });
});

describe("document overlay: closing", () => {
  it("a press inside the card keeps it open; a press on the backdrop closes it", async () => {
    const onClose = vi.fn();
    render(<DocumentOverlay doc={KVKK} onClose={onClose} />);

    for (const target of [
      card(),
      screen.getByRole("heading", { name: KVKK.title }),
      screen.getByText("Silinmesini isteyebilirsiniz."),
    ]) {
      await userEvent.click(target);
    }
    // A press that starts in the card and is let go over the backdrop is a text selection, not a close.
    fireEvent.mouseDown(screen.getByText("Bilgi talep edebilirsiniz."));
    fireEvent.mouseUp(backdrop());
    fireEvent.click(backdrop());
    expect(onClose).not.toHaveBeenCalled();

    await userEvent.click(backdrop());
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe("release notes", () => {
  // Version and number of paragraphs, newest first.
  const EXPECTED: [string, number][] = [
    ["4.11.0", 2],
    ["4.10.0", 1],
    ["4.9.1", 1],
    ["4.9.0", 1],
    ["4.8.0", 2],
    ["4.7.1", 2],
    ["4.7.0", 2],
    ["4.6.0", 3],
    ["4.5.0", 2],
    ["4.4.0", 5],
    ["4.3.1", 8],
    ["1.0.0", 3],
  ];

  it("open at once, without loading or a request, newest version first with every paragraph", () => {
    render(<DocumentOverlay doc={RELEASE_NOTES} onClose={() => {}} />);

    expect(screen.queryByText("Yükleniyor…")).toBeNull();
    expect(ipc.invoke).not.toHaveBeenCalled();
    expect(screen.getByRole("heading", { name: "Sürüm Notları" })).toHaveClass("document-title");
    expect(document.querySelector(".document-updated")).toBeNull();
    expect(sections().map(([heading, body]) => [heading, (body as string[]).length])).toEqual(EXPECTED);
    for (const [, body] of sections()) for (const paragraph of body as string[]) expect(paragraph!.trim()).not.toBe("");
  });

  it("read as this build's user reads them: no other platform's keys or menu bar", () => {
    const text = RELEASE_NOTES.sections.flatMap((s) => s.body).join("\n");
    expect(text).not.toMatch(/⌘|macOS|Cmd/);
    expect(text).toMatch(/Ctrl\+A/);
  });
});
