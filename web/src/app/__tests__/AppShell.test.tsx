import { act, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import type { ReactNode } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { NotificationItem } from "../../lib/types";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { makeProfile } from "../../test/profiles";
import { WindowRoot } from "../WindowRoot";
// Loaded on demand in the app; loaded here so that a render finds it at once.
import "../SignedInFrame";

// The frame's services and views are stood in for, so the test can drive what
// the notification client and the views would do.
const frame = vi.hoisted(() => ({
  enabled: null as boolean | null,
  unread: 0,
  activeCount: 0,
  open: (_item: unknown) => Promise.resolve(),
  signalCallback: null as null | (() => void),
  signalTopics: [] as readonly string[],
  polling: [] as [boolean, boolean][],
  // Make the security view or the in-window strip throw while they render.
  viewThrows: false,
  ribbonThrows: false,
}));

// The notification client is stood in for by the hooks below.
vi.mock("../../notify/NotifyProvider", () => ({
  NotifyProvider: ({ children }: { children: ReactNode }) => <>{children}</>,
}));
vi.mock("../../notify/NotifyContext", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../notify/NotifyContext")>()),
  useNotify: () => ({ enabled: frame.enabled, unread: frame.unread, open: frame.open }),
}));
vi.mock("../../notify/useSignals", () => ({
  useSignals: (topics: readonly string[], callback: () => void) => {
    frame.signalTopics = topics;
    frame.signalCallback = callback;
  },
}));
vi.mock("../../notify/useFallbackPolling", () => ({
  useFallbackPolling: (isApprovalDevice: boolean, active: boolean) => {
    frame.polling.push([isApprovalDevice, active]);
  },
}));
vi.mock("../../downloads", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../downloads")>()),
  useDownloadsActiveCount: () => frame.activeCount,
}));

vi.mock("../../ribbon/InWindowRibbon", () => ({
  InWindowRibbon: ({ eveltoAddress, deviceName }: { eveltoAddress: string; deviceName: string }) => {
    if (frame.ribbonThrows) throw new Error("strip broke");
    return (
      <div>
        strip: {eveltoAddress} / {deviceName}
      </div>
    );
  },
}));

vi.mock("../sectionViews", async () => {
  const NotReady = () => <p className="empty-state">Bu ekran henüz hazır değil.</p>;
  const { useSettings } = await import("../../settings/SettingsProvider");
  const SettingsStandIn = () => {
    const { pinRibbon, setRibbonVisible } = useSettings();
    return (
      <div>
        <button onClick={() => void pinRibbon()}>pin</button>
        <button onClick={() => setRibbonVisible(false)}>hide strip</button>
      </div>
    );
  };
  const item = (resource_id: string, category = "general"): NotificationItem => ({
    id: "n",
    title: "t",
    body: "b",
    created_at: "",
    read_at: null,
    archived_at: null,
    category,
    application_id: "velto_mail",
    resource_type: "message",
    resource_id,
    event_type: "velto_mail.received",
  });
  return {
    SECTION_VIEWS: {
      dashboard: NotReady,
      notifications: ({ onOpen }: { onOpen: (item: NotificationItem) => void }) => (
        <div>
          <button onClick={() => onOpen(item("m-9"))}>open mail</button>
          <button onClick={() => onOpen(item("", "security"))}>open security</button>
          <button onClick={() => onOpen(item("", "general"))}>open other</button>
        </div>
      ),
      mail: ({ focusMessageId, onFocusHandled }: { focusMessageId: string | null; onFocusHandled: () => void }) => (
        <div>
          <span>focus: {focusMessageId ?? "none"}</span>
          <button onClick={onFocusHandled}>handled</button>
        </div>
      ),
      devices: () => <span>devices view</span>,
      agent: NotReady,
      security: () => {
        if (frame.viewThrows) throw new Error("view broke");
        return <span>security view</span>;
      },
      settings: SettingsStandIn,
    },
  };
});

let ipc: FakeIpc;

function signIn(profile = makeProfile()) {
  ipc.handle("has_session", true);
  ipc.handle("api_get", ({ path }: Record<string, unknown>) =>
    path === "/auth/me" ? profile : Promise.reject(JSON.stringify({ body: null, status: 404 })),
  );
}

async function renderSignedIn() {
  render(<WindowRoot hash="" />);
  return screen.findByRole("button", { name: "Çıkış Yap" });
}

beforeEach(() => {
  ipc = installFakeIpc();
  ipc.handle("api_post", null);
  Object.assign(frame, {
    enabled: null,
    unread: 0,
    activeCount: 0,
    open: () => Promise.resolve(),
    signalCallback: null,
    polling: [],
    viewThrows: false,
    ribbonThrows: false,
  });
});

describe("page roots", () => {
  it("shows the strip root for #ribbon and never the sign-in screen", async () => {
    ipc.handle("has_session", false);
    const { container } = render(<WindowRoot hash="#ribbon" />);
    expect(container.querySelector(".ribbon-window")).not.toBeNull();
    await act(() => Promise.resolve());
    expect(ipc.calls("has_session")).toHaveLength(0);
  });

  it("shows the splash while the session is probed, then the sign-in screen", async () => {
    let answer!: (value: boolean) => void;
    ipc.handle("has_session", () => new Promise<boolean>((resolve) => (answer = resolve)));
    const { container } = render(<WindowRoot hash="#other" />);
    expect(screen.getByText("Velto Panel yükleniyor…")).toHaveClass("login-subtitle");
    expect(container.querySelector(".login-screen")).toHaveAttribute("data-velto-drag-region");
    await act(async () => answer(false));
    expect(screen.queryByText("Velto Panel yükleniyor…")).not.toBeInTheDocument();
    expect(screen.queryByRole("button", { name: "Çıkış Yap" })).not.toBeInTheDocument();
  });
});

describe("application frame", () => {
  it("starts on the dashboard and replaces the view on each section change", async () => {
    signIn();
    await renderSignedIn();
    expect(screen.getByRole("main")).toHaveClass("content");
    expect(screen.getByText("Bu ekran henüz hazır değil.")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Panel/ })).toHaveClass("active");
    expect(screen.getByTitle("Kapatmak için tıkla")).toHaveClass("greeting-toast");

    const box = document.querySelector(".content-inner.view-transition");
    await userEvent.click(screen.getByRole("button", { name: /Cihazlar/ }));
    expect(screen.getByText("devices view")).toBeInTheDocument();
    expect(document.querySelector(".content-inner.view-transition")).not.toBe(box);
  });

  it("routes opened notifications, also when the open fails", async () => {
    signIn();
    frame.open = vi.fn(() => Promise.reject(new Error("Bildirim servisine ulaşılamadı.")));
    await renderSignedIn();
    await userEvent.click(screen.getByRole("button", { name: /Bildirimler/ }));
    await userEvent.click(screen.getByRole("button", { name: "open mail" }));
    expect(await screen.findByText("focus: m-9")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Velto Mail/ })).toHaveClass("active");
    await userEvent.click(screen.getByRole("button", { name: "handled" }));
    expect(screen.getByText("focus: none")).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: /Bildirimler/ }));
    await userEvent.click(screen.getByRole("button", { name: "open security" }));
    expect(await screen.findByText("devices view")).toBeInTheDocument();
    expect(frame.open).toHaveBeenCalledTimes(2);
  });

  it("leaves the section alone for a notification that leads nowhere", async () => {
    signIn();
    let finishOpen: () => void = () => {};
    frame.open = vi.fn(() => new Promise<void>((resolve) => (finishOpen = resolve)));
    await renderSignedIn();
    await userEvent.click(screen.getByRole("button", { name: /Bildirimler/ }));
    await userEvent.click(screen.getByRole("button", { name: "open other" }));
    // The user moves on while the service is still marking it read.
    await userEvent.click(screen.getByRole("button", { name: /Cihazlar/ }));
    await act(async () => finishOpen());
    expect(screen.getByText("devices view")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Cihazlar/ })).toHaveClass("active");
  });

  it("shows the unread badge only while the notification service is on", async () => {
    signIn();
    frame.unread = 5;
    frame.activeCount = 12;
    frame.enabled = false;
    await renderSignedIn();
    expect(screen.getByRole("button", { name: /Bildirimler/ }).querySelector(".badge")).toBeNull();
    expect(screen.getByRole("button", { name: /İndirilenler/ })).toHaveTextContent("12");
    expect(frame.polling.at(-1)).toEqual([false, true]);
  });

  it("passes the approval role and keeps polling off while the service is undecided", async () => {
    signIn(makeProfile({ isApprovalDevice: true }));
    frame.unread = 5;
    frame.enabled = true;
    await renderSignedIn();
    expect(screen.getByRole("button", { name: /Bildirimler/ }).querySelector(".badge")).toHaveTextContent("5");
    expect(frame.polling.at(-1)).toEqual([true, false]);
  });

  it("signs out on a 401 profile refresh and not on a 500", async () => {
    const profile = makeProfile();
    let meReply: unknown = profile;
    ipc.handle("has_session", true);
    ipc.handle("api_get", () => (typeof meReply === "string" ? Promise.reject(meReply) : meReply));
    await renderSignedIn();
    expect(frame.signalTopics).toEqual(["velto_id.profile", "velto_id.account", "velto_id.devices"]);

    meReply = JSON.stringify({ body: { error: "INTERNAL" }, status: 500 });
    await act(async () => frame.signalCallback!());
    expect(screen.getByRole("button", { name: "Çıkış Yap" })).toBeInTheDocument();

    meReply = JSON.stringify({ body: { error: "UNAUTHORIZED" }, status: 401 });
    await act(async () => frame.signalCallback!());
    await waitFor(() => expect(screen.queryByRole("button", { name: "Çıkış Yap" })).not.toBeInTheDocument());
    expect(ipc.calls("api_post")).toEqual([{ path: "/auth/logout", body: null }]);
  });

  it("signs out from the sidebar without a question", async () => {
    signIn();
    const logout = await renderSignedIn();
    await userEvent.click(logout);
    await waitFor(() => expect(screen.queryByRole("button", { name: "Çıkış Yap" })).not.toBeInTheDocument());
  });

  it("hides the in-window strip while pinned and brings it back when the strip window closes", async () => {
    signIn();
    ipc.handle("open_ribbon_window", null);
    ipc.handleOp("window:list", [{ label: "main" }, { label: "ribbon" }]);
    await renderSignedIn();
    const ribbonText = "strip: ihsan@velto.example / Çalışma Masası";
    expect(screen.getByText(ribbonText)).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: /Ayarlar/ }));
    await userEvent.click(screen.getByRole("button", { name: "pin" }));
    await waitFor(() => expect(screen.queryByText(ribbonText)).not.toBeInTheDocument());

    act(() => ipc.emit("window://destroyed", { label: "ribbon" }));
    expect(screen.getByText(ribbonText)).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "hide strip" }));
    expect(screen.queryByText(ribbonText)).not.toBeInTheDocument();
  });
});

describe("render failures", () => {
  beforeEach(() => {
    // React reports each caught error on the console; these tests cause them.
    vi.spyOn(console, "error").mockImplementation(() => undefined);
  });

  const errorCard = () => screen.queryByRole("alert");

  it("keeps a view that throws inside the content area: sidebar, strip and other views go on, Tekrar Dene tries again", async () => {
    signIn();
    await renderSignedIn();
    frame.viewThrows = true;
    await userEvent.click(screen.getByRole("button", { name: /Güvenlik/ }));

    expect(screen.getByRole("main")).toContainElement(errorCard());
    expect(screen.getByText("Bu bölüm gösterilemedi.")).toBeInTheDocument();
    expect(screen.getByText(/^strip:/)).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /Güvenlik/ })).toHaveClass("active");

    await userEvent.click(screen.getByRole("button", { name: "Tekrar Dene" }));
    expect(errorCard()).not.toBeNull();
    frame.viewThrows = false;
    await userEvent.click(screen.getByRole("button", { name: "Tekrar Dene" }));
    expect(screen.getByText("security view")).toBeInTheDocument();
    expect(errorCard()).toBeNull();

    // A failed view does not follow the user to the next section, nor back.
    frame.viewThrows = true;
    await userEvent.click(screen.getByRole("button", { name: /Panel/ }));
    await userEvent.click(screen.getByRole("button", { name: /Güvenlik/ }));
    expect(errorCard()).not.toBeNull();
    await userEvent.click(screen.getByRole("button", { name: /Cihazlar/ }));
    expect(screen.getByText("devices view")).toBeInTheDocument();
    expect(errorCard()).toBeNull();
  });

  it("shows the card on the window's backdrop when the frame itself throws, and the frame again on Tekrar Dene", async () => {
    signIn();
    await renderSignedIn();
    frame.ribbonThrows = true;
    await userEvent.click(screen.getByRole("button", { name: /Cihazlar/ }));

    expect(document.querySelector(".app-shell")).toBeNull();
    expect(errorCard()!.parentElement).toHaveClass("login-screen");
    frame.ribbonThrows = false;
    await userEvent.click(screen.getByRole("button", { name: "Tekrar Dene" }));
    expect(await screen.findByRole("button", { name: "Çıkış Yap" })).toBeInTheDocument();
    expect(errorCard()).toBeNull();
  });

  it("draws the frame for a profile without device and with an address of the wrong type", async () => {
    const profile = makeProfile() as unknown as Record<string, unknown>;
    delete profile.device;
    profile.current = { ...(profile.current as object), eveltoAddress: { html: "<b>x</b>" } };
    signIn(profile as unknown as ReturnType<typeof makeProfile>);
    await renderSignedIn();
    expect(errorCard()).toBeNull();
    expect(screen.getByText("Bu ekran henüz hazır değil.")).toBeInTheDocument();
    expect(screen.getByText(/^strip:/).textContent).toBe("strip:  / ");
  });
});
