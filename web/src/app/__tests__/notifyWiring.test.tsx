import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  FIRST_PAGE,
  UNREAD_COUNT,
  advance,
  failing,
  httpFailure,
  installNotifyService,
  makeItem,
  type NotifyService,
} from "../../notify/__tests__/notifyService";
import { makeProfile } from "../../test/profiles";
import { WindowRoot } from "../WindowRoot";
// Loaded on demand in the app; loaded here so that a render finds it at once.
import "../SignedInFrame";

// The signed-in frame on the real notification client, with the service double
// behind the bridge and the socket.

let service: NotifyService;

const badge = () => screen.getByRole("button", { name: /Bildirimler/ }).querySelector(".badge");

beforeEach(() => {
  vi.useFakeTimers();
  service = installNotifyService();
  service.ipc.handle("has_session", true);
  service.ipc.handle("api_get", ({ path }: Record<string, unknown>) => {
    if (path === "/auth/me") return makeProfile();
    if (path === "/mail/inbox/unread-count") return { count: 3 };
    throw httpFailure(404);
  });
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

async function signIn() {
  render(<WindowRoot hash="" />);
  await advance();
}

describe("frame with the notification client", () => {
  it("badges the unread count, raises it for a pushed notification and lists it", async () => {
    service.on(FIRST_PAGE, { notifications: [makeItem(1)], next_cursor: null });
    service.on(UNREAD_COUNT, { unread_count: 1 });
    await signIn();
    expect(badge()).toHaveTextContent("1");

    const socket = service.sockets.latest();
    socket.open();
    await act(async () => socket.receive({ type: "auth_ok" }));
    await act(async () =>
      socket.receive({ type: "notification", notification: makeItem(2, { title: "Yeni e-posta" }) }),
    );
    expect(badge()).toHaveTextContent("2");

    fireEvent.click(screen.getByRole("button", { name: /Bildirimler/ }));
    expect(screen.getByText("Canlı bağlı")).toBeInTheDocument();
    expect(screen.getByText("Yeni e-posta")).toBeInTheDocument();
    // Only the dashboard's own count, as it opened: no fallback poll.
    expect(service.ipc.calls("api_get").filter((a) => a.path === "/mail/inbox/unread-count")).toHaveLength(1);
  });

  it("shows no badge and the switched-off card, and polls for mail, while the service is off", async () => {
    service.tokenReply = failing(httpFailure(503));
    await signIn();
    expect(badge()).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /Bildirimler/ }));
    expect(screen.getByText("Bildirim servisi şu anda sunucuda kapalı.")).toBeInTheDocument();
    // The dashboard's own count, as it opened, and the fallback poll's.
    expect(service.ipc.calls("api_get").filter((a) => a.path === "/mail/inbox/unread-count")).toHaveLength(2);
  });
});
