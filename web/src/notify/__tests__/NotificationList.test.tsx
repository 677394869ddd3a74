import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { NotificationItem } from "../../lib/types";
import { NotificationsView } from "../NotificationsView";
import { NotifyContext, type NotifyContextValue } from "../NotifyContext";
import { formatNotificationTime } from "../notificationDisplay";
import { makeItem } from "./notifyService";

// How the list renders long lists: rows that did not change are not rendered
// again, and a long list keeps only the rows near the viewport in the document.

vi.mock("../notificationDisplay", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../notificationDisplay")>();
  // Every rendered row formats its time once: the calls count row renders.
  return { ...actual, formatNotificationTime: vi.fn(actual.formatNotificationTime) };
});

const newestFirst = (count: number, from = count) => Array.from({ length: count }, (_, i) => makeItem(from - i));

function contextValue(items: NotificationItem[], overrides: Partial<NotifyContextValue> = {}): NotifyContextValue {
  return {
    enabled: true,
    connected: true,
    items,
    unread: items.length,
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
}

/** The view inside a scrolling box, as the frame's content area holds it. */
function renderInScroller(value: NotifyContextValue) {
  const onOpen = vi.fn();
  const tree = (v: NotifyContextValue) => (
    <main data-testid="scroller" style={{ overflowY: "auto" }}>
      <NotifyContext.Provider value={v}>
        <NotificationsView onOpen={onOpen} />
      </NotifyContext.Provider>
    </main>
  );
  const view = render(tree(value));
  // The provider's actions are stable; only the rendered state changes.
  return { onOpen, rerender: (next: Partial<NotifyContextValue>) => view.rerender(tree({ ...value, ...next })) };
}

const renderedTitles = () => [...document.querySelectorAll(".notif-row .notif-title")].map((el) => el.textContent);

describe("re-rendering", () => {
  it("a new notification at the top renders the new row's content, not the whole list", () => {
    const items = newestFirst(60);
    const { rerender } = renderInScroller(contextValue(items));
    vi.mocked(formatNotificationTime).mockClear();
    rerender({ items: [makeItem(61), ...items], unread: 61 });
    expect(renderedTitles()[0]).toBe("Bildirim 61");
    // The rows whose entrance delay moved take the new delay without rendering what they show.
    expect(vi.mocked(formatNotificationTime)).toHaveBeenCalledTimes(1);
    expect(document.querySelectorAll(".notif-row")[1]).toHaveStyle({ animationDelay: "22ms" });
  });
});

describe("a long list", () => {
  const VIEWPORT = 600;
  const ROW = 88;
  let scrollTop = 0;

  // jsdom lays nothing out: give the scrolling box a height and every row the assumed one.
  beforeEach(() => {
    scrollTop = 0;
    vi.spyOn(HTMLElement.prototype, "clientHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.dataset.testid === "scroller" ? VIEWPORT : 0;
    });
    vi.spyOn(HTMLElement.prototype, "scrollHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.dataset.testid === "scroller" ? 10_000_000 : 0;
    });
    // The list starts at the top of the scrolled content, so it moves up as the box scrolls.
    const rect = HTMLElement.prototype.getBoundingClientRect;
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("notif-list") ? new DOMRect(0, -scrollTop, 800, 0) : rect.call(this);
    });
    vi.spyOn(HTMLElement.prototype, "offsetHeight", "get").mockImplementation(function (this: HTMLElement) {
      return this.classList.contains("notif-row") ? ROW : 0;
    });
  });
  afterEach(() => vi.restoreAllMocks());

  const scrollTo = (top: number) =>
    act(() => {
      const scroller = screen.getByTestId("scroller");
      scrollTop = top;
      Object.defineProperty(scroller, "scrollTop", {
        configurable: true,
        get: () => scrollTop,
        set: (v) => (scrollTop = v),
      });
      scroller.dispatchEvent(new Event("scroll"));
    });

  it("keeps only the rows near the viewport in the document, and follows the scrolling", async () => {
    renderInScroller(contextValue(newestFirst(5000)));
    const titles = renderedTitles();
    expect(titles[0]).toBe("Bildirim 5000");
    expect(titles.length).toBeGreaterThanOrEqual(Math.ceil(VIEWPORT / ROW));
    expect(titles.length).toBeLessThan(40);
    const list = document.querySelector<HTMLElement>(".notif-list")!;
    expect(list).toHaveClass("windowed");
    // The rows left out still take their room, so the box scrolls over the whole list.
    const room = parseFloat(list.style.paddingTop || "0") + parseFloat(list.style.paddingBottom || "0");
    expect(room).toBeGreaterThan(4900 * ROW);

    await scrollTo(2500 * (ROW + 8));
    const later = renderedTitles();
    expect(later).toContain("Bildirim 2500");
    expect(later).not.toContain("Bildirim 5000");
    expect(later.length).toBeLessThan(40);
    expect(parseFloat(list.style.paddingTop)).toBeGreaterThan(2400 * ROW);
  });

  it("selection and bulk delete still cover every row, rendered or not", async () => {
    const remove = vi.fn((_ids: readonly NotificationItem["id"][]) => Promise.resolve<NotificationItem["id"][]>([]));
    renderInScroller(contextValue(newestFirst(1000), { remove }));
    await userEvent.click(screen.getByRole("button", { name: "Seç" }));
    await userEvent.keyboard("{Control>}a{/Control}");
    expect(screen.getByText("1000 bildirim seçildi")).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Seçilenleri sil" }));
    await userEvent.click(screen.getByRole("button", { name: "Sil" }));
    expect(remove.mock.calls[0][0]).toHaveLength(1000);
  });

  it("a new notification at the top renders only the new row's content; the rows below move down", () => {
    const items = newestFirst(5000);
    const { rerender } = renderInScroller(contextValue(items));
    vi.mocked(formatNotificationTime).mockClear();
    rerender({ items: [makeItem(5001), ...items], unread: 5001 });
    expect(renderedTitles().slice(0, 2)).toEqual(["Bildirim 5001", "Bildirim 5000"]);
    expect(vi.mocked(formatNotificationTime)).toHaveBeenCalledTimes(1);
    // Each row's place is where the windowing measures it.
    const places = [...document.querySelectorAll<HTMLElement>(".notif-row")].map((row) => row.dataset.index);
    expect(places.slice(0, 3)).toEqual(["0", "1", "2"]);
  });

  it("renders a list below the windowing size in full", () => {
    renderInScroller(contextValue(newestFirst(150)));
    expect(renderedTitles()).toHaveLength(150);
    expect(document.querySelector(".notif-list")).not.toHaveClass("windowed");
  });
});
