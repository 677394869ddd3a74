import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred, httpFailure } from "../../test/accountFixture";
import { THEMES, RIBBON_SEGMENTS, RIBBON_SEGMENT_LABELS } from "../preferences";
import { SUPPORT_ADDRESS, WEBSITE_URL } from "../settingsTexts";
import { card, installSettingsService, mountSettings, type SettingsService } from "./settingsFixture";

// A failure that is not the bridge's ApiError can only come from outside the
// bridge's parser; the contact call is routed through here to make one.
const contactFailure = vi.hoisted(() => ({ next: null as unknown }));
vi.mock("../../lib/bridge", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../lib/bridge")>();
  return {
    ...actual,
    contactSupport: (subject: string, body: string) => {
      const failure = contactFailure.next;
      contactFailure.next = null;
      return failure === null ? actual.contactSupport(subject, body) : Promise.reject(failure);
    },
  };
});

let service: SettingsService;

beforeEach(() => {
  service = installSettingsService();
});

afterEach(() => vi.unstubAllGlobals());

const button = (name: string) => screen.getByRole("button", { name });

describe("layout and texts", () => {
  it("shows the cards in order with their headings, the support address and the application line", async () => {
    await mountSettings();
    const titles = [...document.querySelectorAll(".card > .section-title")].map((h) => h.textContent);
    expect(titles).toEqual([
      "Profil Resmi",
      "Güncellemeler",
      "Görünüm",
      "Üst Çubuk",
      "Bildirimler",
      "Yasal",
      "İletişim",
      "Uygulama",
    ]);
    for (const section of document.querySelectorAll("section.card")) expect(section).toHaveClass("card", "fade-in-up");
    expect(screen.getByRole("heading", { name: "Ayarlar", level: 2 }).parentElement).toHaveClass(
      "view-toolbar",
      "fade-in-up",
    );

    expect(
      within(card("İletişim")).getByText(`Mesajın doğrudan Velto destek ekibine (${SUPPORT_ADDRESS}) iletilir.`),
    ).toHaveClass("empty-state");
    expect(SUPPORT_ADDRESS).toBe("destek@velto.example");
    expect(await within(card("Uygulama")).findByText("Velto Panel v4.11.0 · Linux")).toHaveClass("empty-state");
    expect(within(card("Güncellemeler")).getByText("4.11.0").tagName).toBe("STRONG");
  });

  it("leaves the version empty when the shell does not answer", async () => {
    service.ipc.failOp("app:version", "not available");
    await mountSettings();
    expect(within(card("Uygulama")).getByText("Velto Panel v · Linux")).toBeInTheDocument();
    expect(within(card("Güncellemeler")).getByText("…").tagName).toBe("STRONG");
  });

  it("lists the strip items in order, checked as stored, and toggles them", async () => {
    localStorage.setItem("velto.ribbonSegments", '{"speed":false}');
    await mountSettings();
    const boxes = within(card("Üst Çubuk")).getAllByRole("checkbox");
    expect(boxes.map((box) => box.closest("label")?.textContent)).toEqual(
      RIBBON_SEGMENTS.map((key) => RIBBON_SEGMENT_LABELS[key]),
    );
    expect(boxes.map((box) => (box as HTMLInputElement).checked)).toEqual(
      RIBBON_SEGMENTS.map((key) => key !== "speed"),
    );

    await userEvent.click(screen.getByRole("checkbox", { name: "İndirme hızı" }));
    await userEvent.click(screen.getByRole("checkbox", { name: "Cihaz adı" }));
    expect(JSON.parse(localStorage.getItem("velto.ribbonSegments")!)).toMatchObject({ speed: true, device: false });
  });
});

describe("theme and strip switches", () => {
  it("marks the current theme and switches the document's theme on a click", async () => {
    await mountSettings();
    const swatches = [...card("Görünüm").querySelectorAll(".theme-swatch-btn")];
    expect(swatches.map((s) => s.textContent)).toEqual(THEMES.map((t) => t.label));
    expect(swatches.filter((s) => s.classList.contains("active")).map((s) => s.textContent)).toEqual(["Blueprint"]);
    expect((swatches[6].querySelector(".theme-swatch-dot") as HTMLElement).style.background).toMatch(
      /linear-gradient\(135deg,/,
    );

    await userEvent.click(button("Kağıt"));
    expect(document.documentElement.getAttribute("data-theme")).toBe("kagit");
    expect(button("Kağıt")).toHaveClass("active");
    expect(button("Blueprint")).not.toHaveClass("active");
  });

  it.each([
    ["Üst çubuğu göster", "velto.ribbonVisible", "1", "0"],
    ["Dock Modu", "velto.dockMode", "0", "1"],
  ])("the %s switch, named by its row, flips its preference", async (title, key, before, after) => {
    await mountSettings();
    const row = screen.getByText(title).closest(".settings-row") as HTMLElement;
    const toggle = within(row).getByRole("switch", { name: title });
    expect(localStorage.getItem(key)).toBe(before);
    expect(toggle).toHaveAttribute("aria-checked", String(before === "1"));
    await userEvent.click(toggle);
    expect(localStorage.getItem(key)).toBe(after);
    expect(toggle).toHaveAttribute("aria-checked", String(after === "1"));
    expect(toggle.classList.contains("on")).toBe(after === "1");
  });
});

describe("pinning the strip", () => {
  const pinButton = () =>
    within(card("Üst Çubuk"))
      .getAllByRole("button")
      .find((b) => b.getAttribute("role") !== "switch")!;

  beforeEach(() => {
    service.ipc.handleOp("window:list", [{ label: "main" }, { label: "ribbon" }]);
    service.ipc.handle("close_ribbon_window", null);
  });

  it("ignores a second press while the first runs, then offers the unpin", async () => {
    const open = deferred();
    service.ipc.handle("open_ribbon_window", () => open.promise);
    await mountSettings();
    await userEvent.click(button("Ekranın Üstüne Sabitle"));
    expect(pinButton()).toBeDisabled();
    await userEvent.click(pinButton());
    expect(service.ipc.calls("open_ribbon_window")).toHaveLength(1);

    await act(async () => open.resolve(null));
    await waitFor(() => expect(pinButton()).toHaveTextContent("Sabitlemeyi Kaldır"));
    expect(pinButton()).toBeEnabled();

    await userEvent.click(pinButton());
    expect(service.ipc.calls("close_ribbon_window")).toHaveLength(1);
    expect(pinButton()).toHaveTextContent("Ekranın Üstüne Sabitle");
  });

  it("returns to the pin label when the strip window is closed on its own", async () => {
    service.ipc.handle("open_ribbon_window", null);
    await mountSettings();
    await userEvent.click(button("Ekranın Üstüne Sabitle"));
    await screen.findByRole("button", { name: "Sabitlemeyi Kaldır" });
    act(() => service.ipc.emit("window://destroyed", { label: "ribbon" }));
    expect(pinButton()).toHaveTextContent("Ekranın Üstüne Sabitle");
  });

  it("a failed pin or unpin shows nothing and keeps the state", async () => {
    service.ipc.fail("open_ribbon_window", "NO_MONITOR");
    await mountSettings();
    const before = card("Üst Çubuk").textContent;
    await userEvent.click(button("Ekranın Üstüne Sabitle"));
    await waitFor(() => expect(pinButton()).toBeEnabled());
    expect(pinButton()).toHaveTextContent("Ekranın Üstüne Sabitle");
    expect(card("Üst Çubuk").textContent).toBe(before);

    service.ipc.handle("open_ribbon_window", null);
    service.ipc.fail("close_ribbon_window", "NO_MAIN_WINDOW");
    await userEvent.click(pinButton());
    await screen.findByRole("button", { name: "Sabitlemeyi Kaldır" });
    await userEvent.click(pinButton());
    await waitFor(() => expect(pinButton()).toBeEnabled());
    expect(pinButton()).toHaveTextContent("Sabitlemeyi Kaldır");
  });
});

describe("notifications switch", () => {
  /** The system's permission; each request answers the next of `answers`. */
  function installPermission(answers: NotificationPermission[]) {
    const requestPermission = vi.fn(async () => {
      const answer = answers.shift() ?? "denied";
      Fake.permission = answer;
      return answer;
    });
    class Fake {
      static permission: NotificationPermission = "default";
      static requestPermission = requestPermission;
    }
    vi.stubGlobal("Notification", Fake);
    return requestPermission;
  }

  const notifSwitch = () => within(card("Bildirimler")).getByRole("switch", { name: "Bildirimleri etkinleştir" });
  const REFUSED = "Bildirim izni verilmedi. Sistem ayarlarından izin verebilirsin.";

  it("stays off with the refusal text when permission is refused, and clears it once granted", async () => {
    localStorage.setItem("velto.notificationsEnabled", "0");
    const requestPermission = installPermission(["denied", "granted"]);
    await mountSettings();

    await userEvent.click(notifSwitch());
    expect(await screen.findByText(REFUSED)).toHaveClass("error-text");
    expect(notifSwitch()).toHaveAttribute("aria-checked", "false");
    expect(localStorage.getItem("velto.notificationsEnabled")).toBe("0");

    await userEvent.click(notifSwitch());
    await waitFor(() => expect(notifSwitch()).toHaveAttribute("aria-checked", "true"));
    expect(screen.queryByText(REFUSED)).toBeNull();
    expect(localStorage.getItem("velto.notificationsEnabled")).toBe("1");
    expect(requestPermission).toHaveBeenCalledTimes(2);
  });

  it("turns off without asking and leaves an earlier refusal text in place", async () => {
    const requestPermission = installPermission([]);
    await mountSettings();
    await userEvent.click(notifSwitch());
    expect(notifSwitch()).toHaveAttribute("aria-checked", "false");
    expect(requestPermission).not.toHaveBeenCalled();

    await userEvent.click(notifSwitch());
    await screen.findByText(REFUSED);
    localStorage.setItem("velto.notificationsEnabled", "1");
    window.dispatchEvent(new StorageEvent("storage", { key: "velto.notificationsEnabled", newValue: "1" }));
    await waitFor(() => expect(notifSwitch()).toHaveAttribute("aria-checked", "true"));
    await userEvent.click(notifSwitch());
    expect(notifSwitch()).toHaveAttribute("aria-checked", "false");
    expect(screen.getByText(REFUSED)).toBeInTheDocument();
  });
});

describe("contact form", () => {
  const subject = () => screen.getByLabelText("Konu");
  const message = () => screen.getByLabelText("Mesaj");
  const sends = () => service.ipc.calls("contact_support");

  it("sends the trimmed texts, then empties the fields and shows the badge", async () => {
    const sent = deferred();
    service.ipc.handle("contact_support", () => sent.promise);
    await mountSettings();
    expect(message()).toHaveAttribute("rows", "4");
    expect(button("Gönder")).toBeDisabled();
    await userEvent.type(subject(), " Fatura ");
    await userEvent.type(message(), "  ");
    expect(button("Gönder")).toBeDisabled();
    await userEvent.type(message(), "a\nb\n");
    await userEvent.click(button("Gönder"));
    expect(sends()).toEqual([{ subject: "Fatura", body: "a\nb" }]);
    expect(button("Gönderiliyor…")).toBeDisabled();

    await act(async () => sent.resolve(null));
    expect(screen.getByText("Mesajın gönderildi")).toHaveClass("badge", "success");
    expect(subject()).toHaveValue("");
    expect(message()).toHaveValue("");
    expect(button("Gönder")).toBeDisabled();
  });

  it.each([
    [
      "the service's message, such as the rate limit",
      httpFailure(429, { error: "RATE_LIMITED", message: "Çok sık mesaj gönderiyorsun. 42 saniye sonra tekrar dene." }),
      "Çok sık mesaj gönderiyorsun. 42 saniye sonra tekrar dene.",
    ],
    [
      "the network text",
      JSON.stringify({ error: "NETWORK_ERROR", message: "x" }),
      "Velto sunucularına ulaşılamıyor. İnternet bağlantınızı kontrol edin.",
    ],
  ])("a refusal shows %s and keeps the typed text", async (_name, failure, shown) => {
    service.ipc.fail("contact_support", failure);
    await mountSettings();
    await userEvent.type(subject(), "Konu");
    await userEvent.type(message(), "Metin");
    await userEvent.click(button("Gönder"));
    expect(await screen.findByText(shown)).toHaveClass("error-text");
    expect(screen.queryByText("Mesajın gönderildi")).toBeNull();
    expect(subject()).toHaveValue("Konu");
    expect(message()).toHaveValue("Metin");
    expect(button("Gönder")).toBeEnabled();
  });

  it("a failure that is no service error shows the fixed text; the next success clears it", async () => {
    service.ipc.handle("contact_support", null);
    await mountSettings();
    await userEvent.type(subject(), "Konu");
    await userEvent.type(message(), "Metin");
    contactFailure.next = new TypeError("boom");
    await userEvent.click(button("Gönder"));
    expect(await screen.findByText("Mesaj gönderilemedi.")).toHaveClass("error-text");

    await userEvent.click(button("Gönder"));
    await screen.findByText("Mesajın gönderildi");
    expect(screen.queryByText("Mesaj gönderilemedi.")).toBeNull();
  });
});

describe("documents and application actions", () => {
  it.each([
    ["KVKK Metni", "GET /legal/kvkk", "KVKK Aydınlatma"],
    ["Aydınlatma Metni", "GET /legal/aydinlatma", "Aydınlatma Metni Başlığı"],
  ])("%s loads its text from the service and closes", async (label, route, title) => {
    service.answer(route, { title, sections: [{ heading: "Amaç", body: ["Metin."] }] });
    await mountSettings();
    await userEvent.click(button(label));
    expect(await screen.findByText(title)).toBeInTheDocument();
    expect(service.count(route)).toBe(1);
    await userEvent.click(screen.getByRole("button", { name: "Kapat" }));
    expect(screen.queryByText(title)).toBeNull();
  });

  it("shows the built-in release notes without asking the service", async () => {
    await mountSettings();
    const before = service.requests().length;
    await userEvent.click(button("Sürüm Notları"));
    expect(await screen.findByText("4.11.0", { selector: "h3" })).toBeInTheDocument();
    expect(service.requests()).toHaveLength(before);
  });

  it("opens the web site in the browser and restarts the program", async () => {
    service.ipc.handleOp("opener:open_url", null);
    service.ipc.handle("restart_app", null);
    await mountSettings();
    await userEvent.click(button("Web Sitesini Ziyaret Et"));
    expect(service.ipc.op).toHaveBeenCalledWith("opener:open_url", { url: WEBSITE_URL });
    await userEvent.click(button("Uygulamayı Yeniden Başlat"));
    expect(service.ipc.calls("restart_app")).toHaveLength(1);
  });
});
