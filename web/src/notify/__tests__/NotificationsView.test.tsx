import { act, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import type { NotificationItem } from "../../lib/types";
import { NotificationsView } from "../NotificationsView";
import { NotifyContext, type NotifyContextValue } from "../NotifyContext";
import { formatNotificationTime, notificationIcon } from "../notificationDisplay";
import { makeItem } from "./notifyService";

// The view against a stand-in context; the provider's own behaviour is tested
// apart, and the bulk delete end to end in NotificationsView.provider.test.tsx.

const ITEMS = [
  makeItem(3, { category: "security", title: "Yeni giriş" }),
  makeItem(2, { read_at: "2025-03-01T10:00:00.000Z" }),
  makeItem(1),
];

function renderView(overrides: Partial<NotifyContextValue> = {}) {
  const value: NotifyContextValue = {
    enabled: true,
    connected: false,
    items: ITEMS,
    unread: 2,
    nextCursor: null,
    reload: vi.fn(() => Promise.resolve()),
    loadMore: vi.fn(() => Promise.resolve()),
    markRead: vi.fn(() => Promise.resolve()),
    readAll: vi.fn(() => Promise.resolve()),
    archive: vi.fn(() => Promise.resolve()),
    remove: vi.fn(() => Promise.resolve([])),
    open: vi.fn(() => Promise.resolve()),
    subscribe: () => () => {},
    subscribeSignals: () => () => {},
    ...overrides,
  };
  const onOpen = vi.fn();
  const view = render(
    <NotifyContext.Provider value={value}>
      <NotificationsView onOpen={onOpen} />
    </NotifyContext.Provider>,
  );
  const rerender = (next: Partial<NotifyContextValue>) =>
    view.rerender(
      <NotifyContext.Provider value={{ ...value, ...next }}>
        <NotificationsView onOpen={onOpen} />
      </NotifyContext.Provider>,
    );
  return { value, onOpen, rerender, container: view.container };
}

const row = (title: string) => screen.getByText(title).closest(".notif-row") as HTMLElement;
const button = (name: string) => screen.getByRole("button", { name });
const queryButton = (name: string) => screen.queryByRole("button", { name });

describe("layout", () => {
  it("shows only the switched-off card while the service is off", () => {
    const { container } = renderView({ enabled: false });
    expect(container.children).toHaveLength(1);
    expect(container.firstElementChild).toHaveClass("card", "fade-in-up");
    expect(screen.getByRole("heading", { name: "Bildirimler" })).toHaveClass("section-title");
    expect(screen.getByText("Bildirim servisi şu anda sunucuda kapalı.")).toHaveClass("empty-state");
    expect(screen.queryAllByRole("button")).toEqual([]);
  });

  it.each([
    ["undecided", null, false, "Bağlanıyor…"],
    ["on, not connected", true, false, "Bağlanıyor…"],
    ["live", true, true, "Canlı bağlı"],
  ])("shows the full view while %s", (_name, enabled, connected, status) => {
    renderView({ enabled, connected });
    expect(screen.getByText("Velto Notify")).toHaveClass("view-hero-eyebrow");
    const statusLine = screen.getByText(status);
    expect(statusLine).toHaveClass("notif-status");
    expect(statusLine.querySelector(".notif-dot")!.classList.contains("live")).toBe(connected);
    expect(screen.getByText("2 okunmamış")).toHaveClass("badge", "muted");
  });

  it.each<[string, string, boolean, Partial<NotifyContextValue>]>([
    ["no unread", "Tümünü okundu yap", false, { unread: 0 }],
    ["unread", "Tümünü okundu yap", true, { unread: 4 }],
    ["no cursor", "Daha fazla", false, { nextCursor: null }],
    ["a cursor", "Daha fazla", true, { nextCursor: "c2" }],
    ["an empty list", "Seç", false, { items: [] }],
  ])("with %s, %s is offered: %s", (_name, name, present, overrides) => {
    renderView(overrides);
    expect(queryButton(name) !== null).toBe(present);
  });

  it("marks rows: unread, security meta and icon, time; a time that is not a date as received", () => {
    renderView({
      items: [makeItem(3, { category: "security" }), makeItem(2, { read_at: "x", created_at: "dün akşam" })],
    });
    expect(row("Bildirim 3")).toHaveClass("card", "notif-row", "unread");
    expect(row("Bildirim 2")).not.toHaveClass("unread");
    expect(within(row("Bildirim 3")).getByText("◎")).toHaveClass("notif-icon", "security");
    expect(
      within(row("Bildirim 3")).getByText(`${formatNotificationTime("2025-03-01T09:30:00.000Z")} · Güvenlik`),
    ).toHaveClass("notif-meta");
    expect(within(row("Bildirim 2")).getByText("dün akşam")).toHaveClass("notif-meta");
  });

  it("staggers the entrance of the first twelve rows only", () => {
    renderView({ items: Array.from({ length: 15 }, (_, i) => makeItem(15 - i)) });
    const delays = [...document.querySelectorAll<HTMLElement>(".notif-row")].map((el) => el.style.animationDelay);
    expect(delays.slice(0, 3)).toEqual(["0ms", "22ms", "44ms"]);
    expect(delays.slice(12)).toEqual(["264ms", "264ms", "264ms"]);
  });

  it("shows fields that are not text without breaking the view", () => {
    const odd = { id: 5, title: { tr: "nesne" }, body: 42, created_at: null } as unknown as NotificationItem;
    renderView({ items: [odd] });
    expect(document.querySelector(".notif-title")).toHaveTextContent("");
    expect(document.querySelector(".notif-body")).toHaveTextContent("42");
  });
});

describe("notificationIcon", () => {
  it.each([
    ["mail before security", { application_id: "velto_mail", category: "security" }, "✉"],
    ["sign-in approval", { resource_type: "login_approval", category: "security" }, "⚑"],
    ["password reset", { resource_type: "password_reset" }, "⚑"],
    ["security", { category: "security" }, "◎"],
    ["anything else", {}, "●"],
  ])("%s → %s", (_name, fields, icon) => {
    expect(notificationIcon(makeItem(1, fields))).toBe(icon);
  });
});

describe("filter", () => {
  it("shows only security items, and the empty text without Seç when there are none", async () => {
    const { rerender } = renderView();
    await userEvent.click(button("Yalnızca güvenlik"));
    expect(button("Yalnızca güvenlik")).toHaveClass("button");
    expect(screen.getAllByText(/Bildirim \d|Yeni giriş/).map((el) => el.textContent)).toEqual(["Yeni giriş"]);

    rerender({ items: ITEMS.filter((item) => item.category !== "security") });
    expect(screen.getByText("Henüz bildiriminiz yok.")).toHaveClass("empty-state");
    expect(queryButton("Seç")).toBeNull();
    await userEvent.click(button("Yalnızca güvenlik"));
    expect(button("Yalnızca güvenlik")).toHaveClass("button-secondary");
  });
});

describe("row actions", () => {
  it("opens a row on click, Enter or Space, and never from its buttons", async () => {
    const { value, onOpen } = renderView();
    await userEvent.click(row("Bildirim 1"));
    row("Bildirim 1").focus();
    await userEvent.keyboard("{Enter}");
    await userEvent.keyboard(" ");
    expect(onOpen.mock.calls.map(([item]) => item.id)).toEqual([1, 1, 1]);

    await userEvent.click(within(row("Bildirim 1")).getByRole("button", { name: "Okundu" }));
    await userEvent.click(within(row("Bildirim 2")).getByRole("button", { name: "Sil" }));
    within(row("Yeni giriş")).getByRole("button", { name: "Okundu" }).focus();
    await userEvent.keyboard("{Enter}");
    expect(onOpen).toHaveBeenCalledTimes(3);
    expect(vi.mocked(value.markRead).mock.calls).toEqual([[1], [3]]);
    expect(value.remove).toHaveBeenCalledWith([2]);
  });

  it("offers Okundu only on unread rows and disables the row's buttons while its action runs", async () => {
    let finish!: () => void;
    renderView({ markRead: () => new Promise<void>((resolve) => (finish = resolve)) });
    expect(within(row("Bildirim 2")).queryByRole("button", { name: "Okundu" })).toBeNull();
    await userEvent.click(within(row("Bildirim 1")).getByRole("button", { name: "Okundu" }));
    expect(within(row("Bildirim 1")).getByRole("button", { name: "Sil" })).toBeDisabled();
    expect(within(row("Yeni giriş")).getByRole("button", { name: "Sil" })).toBeEnabled();
    await act(async () => finish());
    expect(within(row("Bildirim 1")).getByRole("button", { name: "Sil" })).toBeEnabled();
  });

  it.each([
    ["Yenile", "reload"],
    ["Tümünü okundu yap", "readAll"],
    ["Daha fazla", "loadMore"],
  ] as const)("shows the action failure of %s until the next action", async (name, member) => {
    const { value } = renderView({ nextCursor: "c", [member]: vi.fn(() => Promise.reject(new Error("x"))) });
    await userEvent.click(button(name));
    expect(screen.getByText("İşlem tamamlanamadı. Bağlantınızı kontrol edip tekrar deneyin.")).toHaveClass(
      "error-text",
      "notif-error",
    );
    expect(value[member]).toHaveBeenCalledTimes(1);
    await userEvent.click(within(row("Bildirim 1")).getByRole("button", { name: "Sil" }));
    expect(screen.queryByText(/İşlem tamamlanamadı/)).toBeNull();
  });
});

describe("selection mode", () => {
  async function startSelecting(overrides: Partial<NotifyContextValue> = {}) {
    const rendered = renderView({ nextCursor: "c", ...overrides });
    await userEvent.click(button("Seç"));
    return rendered;
  }

  it("turns rows into check boxes that toggle instead of opening", async () => {
    const { onOpen } = await startSelecting();
    expect(screen.getByText("Tümünü seç")).toBeInTheDocument();
    expect(screen.getByText("Silmek istediğiniz bildirimleri seçin")).toBeInTheDocument();
    expect(button("Seçilenleri sil")).toBeDisabled();
    expect(queryButton("Daha fazla")).toBeNull();
    expect(queryButton("Okundu")).toBeNull();

    await userEvent.click(row("Bildirim 1"));
    row("Yeni giriş").focus();
    await userEvent.keyboard(" ");
    expect(onOpen).not.toHaveBeenCalled();
    expect(screen.getByRole("checkbox", { name: /Bildirim 1/ })).toHaveAttribute("aria-checked", "true");
    expect(row("Bildirim 1")).toHaveClass("selected");
    expect(row("Bildirim 1").querySelector(".notif-check.on")).toHaveTextContent("✓");
    expect(screen.getByText("2 seçildi")).toBeInTheDocument();
    expect(screen.getByText("2 bildirim seçildi")).toBeInTheDocument();

    await userEvent.click(row("Bildirim 1"));
    expect(row("Bildirim 1")).not.toHaveClass("selected");
  });

  it.each([
    ["Control-A", "{Control>}a{/Control}"],
    ["Command-A", "{Meta>}a{/Meta}"],
    ["Control-Shift-A", "{Control>}{Shift>}A{/Shift}{/Control}"],
  ])("%s selects all visible, then none", async (_name, keys) => {
    await startSelecting();
    await userEvent.keyboard(keys);
    expect(screen.getByText("3 seçildi")).toBeInTheDocument();
    expect(screen.getByRole("checkbox", { name: /3 seçildi/ })).toBeChecked();
    await userEvent.keyboard(keys);
    expect(screen.getByText("Tümünü seç")).toBeInTheDocument();
  });

  it("prevents the browser's select-all", async () => {
    await startSelecting();
    const event = new KeyboardEvent("keydown", { key: "a", ctrlKey: true, cancelable: true });
    act(() => void window.dispatchEvent(event));
    expect(event.defaultPrevented).toBe(true);
  });

  it.each([
    ["Escape", async () => userEvent.keyboard("{Escape}")],
    ["Bitti", async () => userEvent.click(button("Bitti"))],
  ])("%s ends selection mode and forgets the selection", async (_name, leave) => {
    await startSelecting();
    await userEvent.click(row("Bildirim 1"));
    await leave();
    expect(button("Seç")).toBeInTheDocument();
    expect(screen.queryByText(/seçildi/)).toBeNull();
    await userEvent.click(button("Seç"));
    expect(screen.getByText("Tümünü seç")).toBeInTheDocument();
  });

  it.each([
    ["Escape", async () => userEvent.keyboard("{Escape}")],
    ["Bitti", async () => userEvent.click(button("Bitti"))],
  ])("keeps focus off the page body: Seç hands it to Bitti, and %s gives it back to Seç", async (_name, leave) => {
    renderView();
    await userEvent.click(button("Seç"));
    expect(button("Bitti")).toHaveFocus();
    await leave();
    expect(button("Seç")).toHaveFocus();
  });

  it("asks for confirmation, and a toggle or Vazgeç withdraws it", async () => {
    await startSelecting();
    await userEvent.click(screen.getByRole("checkbox", { name: "Tümünü seç" }));
    await userEvent.click(button("Seçilenleri sil"));
    expect(screen.getByText("3 bildirim kalıcı olarak silinsin mi?")).toBeInTheDocument();
    await userEvent.click(button("Vazgeç"));
    expect(button("Seçilenleri sil")).toBeEnabled();
    await userEvent.click(button("Seçilenleri sil"));
    await userEvent.click(row("Bildirim 1"));
    expect(screen.getByText("2 bildirim seçildi")).toBeInTheDocument();
  });

  it("deletes the selection, showing progress, and leaves selection mode", async () => {
    let finish!: (left: []) => void;
    const { value } = await startSelecting({ remove: vi.fn(() => new Promise<[]>((resolve) => (finish = resolve))) });
    await userEvent.click(row("Bildirim 1"));
    await userEvent.click(row("Yeni giriş"));
    await userEvent.click(button("Seçilenleri sil"));
    await userEvent.click(button("Sil"));
    expect(value.remove).toHaveBeenCalledWith([1, 3]);
    expect(button("Siliniyor…")).toBeDisabled();
    expect(button("Vazgeç")).toBeDisabled();
    await act(async () => finish([]));
    // The bar that held the focused button is gone: focus is back where selection started.
    expect(button("Seç")).toHaveFocus();
  });

  it("drops ids from the selection when they leave the list", async () => {
    const { rerender } = await startSelecting();
    await userEvent.keyboard("{Control>}a{/Control}");
    rerender({ items: ITEMS.slice(1) });
    expect(screen.getByText("2 seçildi")).toBeInTheDocument();
    expect(screen.getByRole("checkbox", { name: /2 seçildi/ })).toBeChecked();
  });

  it("listens for keys only while selecting", async () => {
    const { onOpen } = renderView();
    fireEvent.keyDown(window, { key: "a", ctrlKey: true });
    fireEvent.keyDown(window, { key: "Escape" });
    expect(button("Seç")).toBeInTheDocument();
    expect(onOpen).not.toHaveBeenCalled();
  });
});
