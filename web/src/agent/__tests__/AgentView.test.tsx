import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  deferred,
  httpFailure,
  installAccountService,
  NETWORK_FAILURE,
  type AccountService,
} from "../../test/accountFixture";
import { formatDateTime } from "../../lib/dates";
import type { AgentDevice, InstallActivity, OsStatus, StoreApp } from "../agentTypes";
import { AgentView } from "../AgentView";

const NETWORK_TEXT = "Velto sunucularına ulaşılamıyor. İnternet bağlantınızı kontrol edin.";

const device = (
  id: number,
  deviceName: string,
  agentPaired: boolean,
  extra: Partial<AgentDevice> = {},
): AgentDevice => ({
  id,
  deviceName,
  agentPaired,
  ...extra,
});

const app = (id: number, packageName: string, extra: Partial<StoreApp> = {}): StoreApp => ({
  id,
  packageName,
  description: `${packageName} açıklaması`,
  version: "1.0.0",
  architecture: "x86_64",
  ...extra,
});

const activity = (id: number, extra: Partial<InstallActivity> = {}): InstallActivity => ({
  id,
  packageName: "velto-notlar",
  deviceName: "Sınıf Tahtası",
  origin: "REMOTE",
  status: "SUCCESS",
  ...extra,
});

let service: AccountService;
let status: OsStatus;
let apps: StoreApp[];
let writeText: ReturnType<typeof vi.fn>;

beforeEach(() => {
  status = {
    devices: [
      device(1, "Ofis Dizüstü", false, { osName: "VeltoOS 3.2" }),
      device(2, "Sınıf Tahtası", true, { lastAgentSeenAt: "2025-03-01T09:30:00Z" }),
      device(3, "Laboratuvar", true),
    ],
    recentActivity: [],
  };
  apps = [
    app(10, "velto-notlar", { sizeBytes: 2_500_000 }),
    app(11, "velto-cizim", { sizeBytes: 0 }),
    app(12, "velto-sozluk"),
  ];
  service = installAccountService({
    "GET /velto-os/status": () => structuredClone(status),
    "GET /store/apps": () => structuredClone(apps),
    "POST /velto-os/agent-token": () => ({ token: "tok-1" }),
    "POST /store/install": null,
  });
  writeText = vi.fn(() => Promise.resolve());
  Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
});

afterEach(() => {
  Reflect.deleteProperty(navigator, "clipboard");
});

async function mount() {
  render(<AgentView />);
  await waitFor(() => expect(document.querySelector(".store-grid")).not.toBeNull());
}

const loads = () => service.count("GET /velto-os/status");
const errorLine = () => document.querySelector(".error-text");
const deviceRow = (name: string) => {
  const found = [...document.querySelectorAll<HTMLElement>(".agent-device-row")].find((r) =>
    r.textContent!.includes(name),
  );
  if (!found) throw new Error(`no row ${name}`);
  return found;
};
const storeCard = (packageName: string) =>
  screen.getByText(packageName, { selector: ".store-card-title" }).closest(".store-card") as HTMLElement;
const installButton = (packageName: string) => within(storeCard(packageName)).getByRole("button");
const installs = () =>
  service.ipc
    .calls("api_post")
    .filter((c) => c.path === "/store/install")
    .map((c) => c.body);

describe("devices card", () => {
  it("shows each device's name, OS, pairing state, last agent contact and its pairing action", async () => {
    await mount();
    expect(screen.getByRole("heading", { name: "Velto Agent", level: 2 })).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Cihazlarım" })).toHaveClass("section-title");

    const office = deviceRow("Ofis Dizüstü");
    expect(office).toHaveClass("card");
    expect(within(office).getByText("VeltoOS 3.2")).toHaveClass("badge", "muted");
    expect(within(office).getByText("Eşleşmemiş")).toHaveClass("badge");
    expect(within(office).getByText("Eşleşmemiş")).not.toHaveClass("success");
    expect(office.querySelector(".device-meta")!.textContent).toBe("Son agent görülme: —");
    expect(within(office).getByRole("button", { name: "Jeton Oluştur" })).toHaveClass("button-secondary", "button");

    const board = deviceRow("Sınıf Tahtası");
    expect(board.querySelectorAll(".badge")).toHaveLength(1);
    expect(within(board).getByText("Eşleştirildi")).toHaveClass("badge", "success");
    expect(board.querySelector(".device-meta")!.textContent).toBe(
      `Son agent görülme: ${formatDateTime("2025-03-01T09:30:00Z")}`,
    );
    expect(within(board).getByRole("button", { name: "Yeniden Eşleştir" })).toBeInTheDocument();
  });

  it("says so when no device is registered", async () => {
    status.devices = [];
    await mount();
    expect(screen.getByText("Kayıtlı cihaz yok.")).toBeInTheDocument();
  });

  it("issues a token, shows it in full with a copy button and keeps it over reloads; a new one replaces it", async () => {
    const post = deferred<{ token: string }>();
    service.answer("POST /velto-os/agent-token", () => post.promise);
    await mount();
    await userEvent.click(within(deviceRow("Ofis Dizüstü")).getByRole("button", { name: "Jeton Oluştur" }));
    expect(service.ipc.calls("api_post")).toEqual([{ path: "/velto-os/agent-token", body: { deviceId: 1 } }]);
    expect(within(deviceRow("Ofis Dizüstü")).getByRole("button", { name: "Jeton Oluştur" })).toBeDisabled();
    expect(within(deviceRow("Sınıf Tahtası")).getByRole("button", { name: "Yeniden Eşleştir" })).toBeEnabled();

    status.devices[0].agentPaired = true;
    await act(async () => post.resolve({ token: "VA-1234-ABCD-5678-EFGH-9012-IJKL" }));
    await waitFor(() => expect(loads()).toBe(2));
    const reveal = deviceRow("Ofis Dizüstü").querySelector(".token-reveal") as HTMLElement;
    expect(reveal).toHaveTextContent("VA-1234-ABCD-5678-EFGH-9012-IJKL");
    expect(within(deviceRow("Ofis Dizüstü")).getByRole("button", { name: "Yeniden Eşleştir" })).toBeEnabled();

    const copy = within(reveal).getByRole("button", { name: "Kopyala" });
    expect(copy).toHaveClass("button-ghost");
    expect(copy).toHaveAttribute("title", "Kopyala");
    await userEvent.click(copy);
    expect(writeText).toHaveBeenCalledWith("VA-1234-ABCD-5678-EFGH-9012-IJKL");

    await userEvent.click(screen.getByRole("button", { name: "Yenile" }));
    await waitFor(() => expect(loads()).toBe(3));
    expect(deviceRow("Ofis Dizüstü").querySelector(".token-reveal")).toHaveTextContent(
      "VA-1234-ABCD-5678-EFGH-9012-IJKL",
    );

    service.answer("POST /velto-os/agent-token", { token: "VA-YENI" });
    await userEvent.click(within(deviceRow("Ofis Dizüstü")).getByRole("button", { name: "Yeniden Eşleştir" }));
    await waitFor(() => expect(deviceRow("Ofis Dizüstü").querySelector(".token-reveal")).toHaveTextContent("VA-YENI"));
    expect(document.querySelectorAll(".token-reveal")).toHaveLength(1);
  });

  it("ignores a clipboard that refuses the write", async () => {
    // A plain function: a mock would observe the rejection and so handle it.
    const written: string[] = [];
    const refuse = (text: string) => {
      written.push(text);
      return Promise.reject(new Error("denied"));
    };
    Object.defineProperty(navigator, "clipboard", { value: { writeText: refuse }, configurable: true });
    await mount();
    await userEvent.click(within(deviceRow("Laboratuvar")).getByRole("button", { name: "Yeniden Eşleştir" }));
    await userEvent.click(await screen.findByRole("button", { name: "Kopyala" }));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
    expect(written).toEqual(["tok-1"]);
    expect(errorLine()).toBeNull();
  });

  it("shows a failed token request on the error line and enables the button again", async () => {
    service.answer("POST /velto-os/agent-token", () => Promise.reject(httpFailure(404, { error: "DEVICE_NOT_FOUND" })));
    await mount();
    await userEvent.click(within(deviceRow("Ofis Dizüstü")).getByRole("button", { name: "Jeton Oluştur" }));
    expect(await screen.findByText("Cihaz bulunamadı.")).toHaveClass("error-text");
    expect(within(deviceRow("Ofis Dizüstü")).getByRole("button", { name: "Jeton Oluştur" })).toBeEnabled();
    expect(document.querySelector(".token-reveal")).toBeNull();
  });
});

describe("store card", () => {
  it("lists the catalogue with version, architecture and a size only when there is one", async () => {
    await mount();
    expect(screen.getByRole("heading", { name: "Velto Store" })).toHaveClass("section-title");
    expect(storeCard("velto-notlar")).toHaveClass("card");
    expect(within(storeCard("velto-notlar")).getByText("velto-notlar açıklaması")).toHaveClass("store-card-desc");
    expect(
      ["velto-notlar", "velto-cizim", "velto-sozluk"].map(
        (name) => storeCard(name).querySelector(".store-card-meta")!.textContent,
      ),
    ).toEqual(["v1.0.0 · x86_64 · 2.5 MB", "v1.0.0 · x86_64", "v1.0.0 · x86_64"]);
    expect(installButton("velto-notlar")).toHaveTextContent("Cihaza Kur");
  });

  it("offers only the paired devices and installs to the first paired one by default", async () => {
    await mount();
    const select = screen.getByRole("combobox");
    expect([...select.querySelectorAll("option")].map((o) => [o.value, o.textContent])).toEqual([
      ["2", "Sınıf Tahtası"],
      ["3", "Laboratuvar"],
    ]);
    expect(select).toHaveValue("2");
    await userEvent.click(installButton("velto-notlar"));
    expect(installs()).toEqual([{ deviceId: 2, packageName: "velto-notlar" }]);
  });

  it("keeps a picked target over reloads and sends its list value", async () => {
    await mount();
    await userEvent.selectOptions(screen.getByRole("combobox"), "3");
    await userEvent.click(screen.getByRole("button", { name: "Yenile" }));
    await waitFor(() => expect(loads()).toBe(2));
    await userEvent.click(within(deviceRow("Sınıf Tahtası")).getByRole("button", { name: "Yeniden Eşleştir" }));
    await waitFor(() => expect(loads()).toBe(3));
    expect(screen.getByRole("combobox")).toHaveValue("3");
    await userEvent.click(installButton("velto-cizim"));
    expect(installs()).toEqual([{ deviceId: "3", packageName: "velto-cizim" }]);
  });

  it("without a paired device shows the pill instead of the list and disables every install", async () => {
    status.devices = status.devices.map((d) => ({ ...d, agentPaired: false }));
    await mount();
    expect(screen.queryByRole("combobox")).toBeNull();
    expect(screen.getByText("Kurulum için eşleştirilmiş bir cihaz gerekir")).toHaveClass("badge", "muted");
    for (const name of ["velto-notlar", "velto-cizim", "velto-sozluk"]) expect(installButton(name)).toBeDisabled();

    // The first device was still chosen by default, and a reload keeps it.
    status.devices[2].agentPaired = true;
    await userEvent.click(within(deviceRow("Laboratuvar")).getByRole("button", { name: "Jeton Oluştur" }));
    await waitFor(() => expect(installButton("velto-notlar")).toBeEnabled());
    await userEvent.click(installButton("velto-notlar"));
    expect(installs()).toEqual([{ deviceId: 1, packageName: "velto-notlar" }]);
  });

  it("marks the package while it is queued, then confirms and reloads", async () => {
    const post = deferred();
    service.answer("POST /store/install", () => post.promise);
    await mount();
    await userEvent.click(installButton("velto-notlar"));
    expect(installButton("velto-notlar")).toHaveTextContent("Kuyruğa ekleniyor…");
    expect(installButton("velto-notlar")).toBeDisabled();
    expect(installButton("velto-cizim")).toBeEnabled();

    await act(async () => post.resolve(null));
    expect(screen.getByText("velto-notlar kurulum kuyruğuna eklendi.")).toHaveClass("empty-state");
    expect(installButton("velto-notlar")).toHaveTextContent("Cihaza Kur");
    await waitFor(() => expect(loads()).toBe(2));

    // The next install clears the notice before it is answered.
    service.answer("POST /store/install", () => deferred().promise);
    await userEvent.click(installButton("velto-cizim"));
    expect(screen.queryByText("velto-notlar kurulum kuyruğuna eklendi.")).toBeNull();
  });

  it("shows a failed install on the error line", async () => {
    service.answer("POST /store/install", () =>
      Promise.reject(httpFailure(409, { error: "AGENT_NOT_PAIRED", message: "Cihaz eşleştirilmemiş." })),
    );
    await mount();
    await userEvent.click(installButton("velto-notlar"));
    expect(await screen.findByText("Cihaz eşleştirilmemiş.")).toHaveClass("error-text");
    expect(installButton("velto-notlar")).toBeEnabled();
    expect(loads()).toBe(1);
  });

  it("says so for an empty catalogue", async () => {
    apps = [];
    render(<AgentView />);
    expect(await screen.findByText("Katalogda uygulama yok.")).toHaveClass("empty-state");
  });
});

describe("activity card", () => {
  it("tabulates the installs with origin labels, status pills and the best date", async () => {
    status.recentActivity = [
      activity(1, {
        version: "1.2",
        origin: "AGENT_REPORT",
        status: "FAILED",
        completedAt: "2025-03-01T09:30:00Z",
        requestedAt: "2025-03-01T09:00:00Z",
      }),
      activity(2, { version: "", status: "QUEUED", completedAt: null, requestedAt: "2025-03-02T11:00:00Z" }),
      activity(3, { status: "SUCCESS", deviceName: "Laboratuvar" }),
      activity(4, { status: "CANCELLED" }),
    ];
    await mount();
    const table = document.querySelector("table.activity-table") as HTMLElement;
    expect([...table.querySelectorAll("th")].map((th) => th.textContent)).toEqual([
      "Paket",
      "Cihaz",
      "Kaynak",
      "Durum",
      "Tarih",
    ]);
    const rows = [...table.querySelectorAll("tbody tr")].map((tr) =>
      [...tr.querySelectorAll("td")].map((td) => td.textContent),
    );
    expect(rows).toEqual([
      ["velto-notlar (1.2)", "Sınıf Tahtası", "Agent Raporu", "FAILED", formatDateTime("2025-03-01T09:30:00Z")],
      ["velto-notlar", "Sınıf Tahtası", "Uzaktan Kurulum", "QUEUED", formatDateTime("2025-03-02T11:00:00Z")],
      ["velto-notlar", "Laboratuvar", "Uzaktan Kurulum", "SUCCESS", "—"],
      ["velto-notlar", "Sınıf Tahtası", "Uzaktan Kurulum", "CANCELLED", "—"],
    ]);
    expect([...table.querySelectorAll("tbody .badge")].map((b) => b.className)).toEqual([
      "badge danger",
      "badge muted",
      "badge success",
      "badge muted",
    ]);
  });

  it("shows an invalid date as it came", async () => {
    status.recentActivity = [activity(1, { completedAt: "yarın" })];
    await mount();
    expect(document.querySelector("tbody td:last-child")).toHaveTextContent("yarın");
  });
});

describe("loading", () => {
  it("asks for status and catalogue at once and shows loading lines until both arrive", async () => {
    const catalogue = deferred<StoreApp[]>();
    service.answer("GET /store/apps", () => catalogue.promise);
    render(<AgentView />);
    await waitFor(() => expect(service.requests()).toEqual(["GET /velto-os/status", "GET /store/apps"]));
    expect(screen.getAllByText("Yükleniyor…")).toHaveLength(2);
    expect(screen.getByText("Henüz bir etkinlik yok.")).toHaveClass("empty-state");
    await act(async () => catalogue.resolve(apps));
    expect(screen.queryByText("Yükleniyor…")).toBeNull();
  });

  it("keeps the loading lines and shows the error when the first load fails", async () => {
    service.answer("GET /velto-os/status", () => Promise.reject(NETWORK_FAILURE));
    render(<AgentView />);
    expect(await screen.findByText(NETWORK_TEXT)).toHaveClass("error-text");
    expect(screen.getAllByText("Yükleniyor…")).toHaveLength(2);
    expect(screen.getByText("Henüz bir etkinlik yok.")).toBeInTheDocument();
  });

  it("stores neither reply when one fails and keeps what was shown", async () => {
    status.recentActivity = [activity(1)];
    await mount();
    status.devices.push(device(4, "Yeni Tahta", true));
    service.answer("GET /store/apps", () => Promise.reject(httpFailure(503)));
    await userEvent.click(screen.getByRole("button", { name: "Yenile" }));
    expect(await screen.findByText("Sunucu hatası (503).")).toHaveClass("error-text");
    expect(screen.queryAllByText("Yeni Tahta")).toEqual([]);
    expect(document.querySelectorAll(".agent-device-row")).toHaveLength(3);
    expect(document.querySelectorAll(".store-card")).toHaveLength(3);
    expect(document.querySelectorAll("tbody tr")).toHaveLength(1);

    service.answer("GET /store/apps", () => structuredClone(apps));
    await userEvent.click(screen.getByRole("button", { name: "Yenile" }));
    await waitFor(() => expect(document.querySelectorAll(".agent-device-row")).toHaveLength(4));
    expect(errorLine()).toBeNull();
  });
});

describe("answers of the wrong shape", () => {
  const cardTitled = (title: string) => screen.getByRole("heading", { name: title }).closest("section") as HTMLElement;

  it.each([
    ["an empty object", {}],
    ["lists of the wrong type", { devices: { 0: device(1, "X", true) }, recentActivity: "yok" }],
    ["a text", "durum"],
  ])("a status that is %s shows no devices, the pill and no activity", async (_name, answer) => {
    service.answer("GET /velto-os/status", answer);
    await mount();
    expect(within(cardTitled("Cihazlarım")).getByText("Kayıtlı cihaz yok.")).toBeInTheDocument();
    expect(screen.getByText("Kurulum için eşleştirilmiş bir cihaz gerekir")).toBeInTheDocument();
    expect(within(cardTitled("Son Etkinlik")).getByText("Henüz bir etkinlik yok.")).toBeInTheDocument();
    expect(errorLine()).toBeNull();
    expect(installButton("velto-notlar")).toBeDisabled();
  });

  it("skips devices and activities that are not records", async () => {
    status.devices = [
      null,
      device(2, "Sınıf Tahtası", true),
      5,
      [],
      {},
      { ...device(3, "Hayalet", true), id: null },
    ] as unknown as AgentDevice[];
    status.recentActivity = [null, activity(7), [], {}, { ...activity(8), id: [8] }] as unknown as InstallActivity[];
    await mount();
    expect(document.querySelectorAll(".agent-device-row")).toHaveLength(1);
    expect(screen.getByRole("combobox", { name: "Kurulum cihazı" })).toHaveValue("2");
    expect(document.querySelectorAll(".activity-table tbody tr")).toHaveLength(1);
  });

  it.each([
    ["an empty object", {}],
    ["a text", "katalog"],
  ])("a catalogue that is %s shows as empty", async (_name, answer) => {
    service.answer("GET /store/apps", answer);
    render(<AgentView />);
    expect(await screen.findByText("Katalogda uygulama yok.")).toBeInTheDocument();
    expect(document.querySelectorAll(".agent-device-row")).toHaveLength(3);
  });

  it.each([
    ["an object", { token: {} }],
    ["a list", { token: ["VA-1"] }],
    ["missing", { issuedAt: "2025-01-01" }],
    ["in no reply at all", null],
  ])("a token that is %s shows the token error and no token box", async (_name, reply) => {
    service.answer("POST /velto-os/agent-token", reply);
    await mount();
    await userEvent.click(within(deviceRow("Ofis Dizüstü")).getByRole("button", { name: "Jeton Oluştur" }));
    await waitFor(() => expect(errorLine()).toHaveTextContent("Jeton oluşturulamadı."));
    expect(document.querySelector(".token-reveal")).toBeNull();
    expect(within(deviceRow("Ofis Dizüstü")).getByRole("button", { name: "Jeton Oluştur" })).toBeEnabled();
  });

  it("shows a version of the wrong type in the activity table as none", async () => {
    status.recentActivity = [activity(7, { version: { v: 1 } as unknown as string })];
    await mount();
    expect(document.querySelector(".activity-table tbody td")!.textContent).toBe("velto-notlar");
  });
});
