import { act, fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { NotificationsView } from "../NotificationsView";
import {
  DELETE,
  FIRST_PAGE,
  UNREAD_COUNT,
  advance,
  httpFailure,
  installNotifyService,
  makeItem,
  mountProvider,
  type NotifyService,
} from "./notifyService";

// The view on the real provider, with the service double behind it. Events go
// through fireEvent: the fake timers that drive the provider would stall userEvent.

let service: NotifyService;

beforeEach(() => {
  vi.useFakeTimers();
  service = installNotifyService();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

const rowCount = () => document.querySelectorAll(".notif-row").length;

describe("bulk delete", () => {
  const items = Array.from({ length: 150 }, (_, i) => makeItem(150 - i));

  async function deleteAll(failSecondBatch: boolean) {
    service.on(FIRST_PAGE, { notifications: items, next_cursor: null });
    service.on(UNREAD_COUNT, { unread_count: 150 });
    let batch = 0;
    service.on(DELETE, () => {
      batch += 1;
      if (failSecondBatch && batch === 2) throw httpFailure(500);
      return { unread_count: 50 };
    });
    await mountProvider(<NotificationsView onOpen={() => {}} />);
    expect(rowCount()).toBe(150);
    // Text queries: role queries over 150 rows are slow in jsdom.
    fireEvent.click(screen.getByText("Seç"));
    fireEvent.keyDown(window, { key: "a", ctrlKey: true });
    fireEvent.click(screen.getByText("Seçilenleri sil"));
    fireEvent.click(screen.getByText("Sil"));
    await advance();
  }

  it("ends selection mode when every batch succeeds", async () => {
    await deleteAll(false);
    expect(service.calls(DELETE)).toHaveLength(2);
    expect(rowCount()).toBe(0);
    expect(screen.queryByText(/seçildi/)).toBeNull();
    expect(screen.getByText("Henüz bildiriminiz yok.")).toBeInTheDocument();
  });

  it("keeps the undeleted 50 selected and shows the failure when the second batch fails", async () => {
    await deleteAll(true);
    expect(rowCount()).toBe(50);
    expect(screen.getByText("Bildirimler silinemedi. Tekrar deneyin.")).toHaveClass("error-text");
    expect(screen.getByText("50 seçildi")).toBeInTheDocument();
    expect(screen.getByText("50 bildirim seçildi")).toBeInTheDocument();
    expect(document.querySelectorAll(".notif-row.selected")).toHaveLength(50);
    expect(screen.getByText("Seçilenleri sil")).toBeEnabled();
  });
});

describe("live list", () => {
  it("shows a pushed notification and the new count", async () => {
    await mountProvider(<NotificationsView onOpen={() => {}} />);
    const socket = service.sockets.latest();
    socket.open();
    await act(async () => socket.receive({ type: "auth_ok" }));
    expect(screen.getByText("Canlı bağlı")).toBeInTheDocument();
    await act(async () =>
      socket.receive({ type: "notification", notification: makeItem(8, { title: "Yeni e-posta" }) }),
    );
    expect(screen.getByText("Yeni e-posta")).toBeInTheDocument();
    expect(screen.getByText("1 okunmamış")).toBeInTheDocument();
  });

  it("has a pushed notification on the page by the time its frame has been handled", async () => {
    await mountProvider(<NotificationsView onOpen={() => {}} />);
    const socket = service.sockets.latest();
    socket.open();
    await act(async () => socket.receive({ type: "auth_ok" }));
    // Outside act, as the page runs: nothing else renders what the frame changed.
    const environment = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    const actEnvironment = environment.IS_REACT_ACT_ENVIRONMENT;
    environment.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      socket.receive({ type: "notification", notification: makeItem(8, { title: "Yeni e-posta" }) });
      expect(screen.getByText("Yeni e-posta")).toBeInTheDocument();
      expect(screen.getByText("1 okunmamış")).toBeInTheDocument();
    } finally {
      environment.IS_REACT_ACT_ENVIRONMENT = actEnvironment;
    }
  });

  it("shows Bağlanıyor… when the page may not connect to the service's socket address", async () => {
    service.sockets.refuse = () => true;
    await mountProvider(<NotificationsView onOpen={() => {}} />);
    expect(screen.getByText("Bağlanıyor…")).toBeInTheDocument();
    expect(screen.getByText("Velto Notify")).toBeInTheDocument();
  });
});
