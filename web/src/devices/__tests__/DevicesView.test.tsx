import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { beforeEach, describe, expect, it, vi } from "vitest";
import {
  advance,
  deferred,
  httpFailure,
  installAccountService,
  NETWORK_FAILURE,
  renderWithNotify,
  type AccountService,
} from "../../test/accountFixture";
import { formatDateTime } from "../../lib/dates";
import { makeProfile } from "../../test/profiles";
import { SignedIn } from "../../test/signedIn";
import type { Device } from "../deviceTypes";
import { DevicesView } from "../DevicesView";

const NETWORK_TEXT = "Velto sunucularına ulaşılamıyor. İnternet bağlantınızı kontrol edin.";

const makeDevices = (): Device[] => [
  {
    id: 1,
    deviceName: "Çalışma Masası",
    isCurrentDevice: true,
    isApprovalDevice: true,
    lastSeenAt: "2025-03-01T09:30:00Z",
    lastSeenIp: "10.0.0.2",
  },
  {
    id: 2,
    deviceName: "Salon Bilgisayarı",
    isCurrentDevice: false,
    isApprovalDevice: false,
    lastSeenAt: "2025-02-20T18:05:00Z",
  },
];

let service: AccountService;
let devices: Device[];
let confirmAnswer: boolean;
let questions: string[];

beforeEach(() => {
  devices = makeDevices();
  confirmAnswer = true;
  questions = [];
  service = installAccountService({
    "GET /auth/me": () => makeProfile(),
    "GET /devices": () => devices.map((d) => ({ ...d })),
    "PATCH /devices/1": null,
    "PATCH /devices/2": null,
    "PATCH /devices/1/approval-device": null,
    "PATCH /devices/2/approval-device": null,
    "DELETE /devices/2": null,
  });
  service.ipc.handle("has_session", true);
  service.ipc.handleOp("dialog:confirm", ({ message }: Record<string, unknown>) => {
    questions.push(String(message));
    return confirmAnswer;
  });
});

async function mount(profile = makeProfile()) {
  service.answer("GET /auth/me", profile);
  const view = renderWithNotify(
    <SignedIn>
      <DevicesView />
    </SignedIn>,
  );
  await screen.findByRole("heading", { name: "Cihazlar", level: 2 });
  await waitFor(() => expect(service.count("GET /devices")).toBe(1));
  return view;
}

const row = (name: string) => {
  const found = [...document.querySelectorAll<HTMLElement>(".device-row")].find(
    (r) => r.textContent!.includes(name) || r.querySelector("input")?.value === name,
  );
  if (!found) throw new Error(`no row ${name}`);
  return found;
};
const rowButton = (name: string, label: string) => within(row(name)).getByRole("button", { name: label });
const errorLine = () => document.querySelector(".error-text");
const devicesLoads = () => service.count("GET /devices");
const patchBodies = () => service.ipc.calls("api_patch").map(({ path, body }) => ({ path, body }));

describe("devices view layout", () => {
  it("shows no row for items without an id", async () => {
    const answer = [null, [], {}, { ...makeDevices()[1], id: null }, { deviceName: "Hayalet" }, makeDevices()[1]];
    service.answer("GET /devices", answer);
    await mount();
    await screen.findByText("Salon Bilgisayarı");
    expect(document.querySelectorAll(".device-row")).toHaveLength(1);
    expect(screen.getAllByRole("button", { name: "Kaldır" })).toHaveLength(1);
  });

  it("lists each device with its pills, last seen line and actions", async () => {
    await mount();
    await screen.findByText("Salon Bilgisayarı");
    expect(screen.getByRole("button", { name: "Yenile" })).toHaveClass("button-secondary", "button");

    const first = row("Çalışma Masası");
    expect(within(first).getByText("Çalışma Masası")).toHaveClass("device-name");
    expect(within(first).getByText("Bu cihaz")).toHaveClass("badge", "success");
    expect(within(first).getByText("Onay cihazı")).toHaveClass("badge");
    expect(first.querySelector(".device-meta")).toHaveTextContent(
      `Son görülme: ${formatDateTime("2025-03-01T09:30:00Z")} · 10.0.0.2`,
    );
    expect([...first.querySelectorAll(".device-actions button")].map((b) => [b.textContent, b.className])).toEqual([
      ["Yeniden Adlandır", "button-secondary button"],
      ["Onay Cihazını Kaldır", "button-secondary button"],
      ["Kaldır", "button-danger button"],
    ]);

    const second = row("Salon Bilgisayarı");
    expect(within(second).queryByText("Bu cihaz")).toBeNull();
    expect(within(second).queryByText("Onay cihazı")).toBeNull();
    expect(second.querySelector(".device-meta")!.textContent).toBe(
      `Son görülme: ${formatDateTime("2025-02-20T18:05:00Z")}`,
    );
    expect(within(second).getByRole("button", { name: "Onay Cihazı Yap" })).toBeEnabled();
  });

  it("shows the loading line, then the empty-list line", async () => {
    const list = deferred<Device[]>();
    service.answer("GET /devices", () => list.promise);
    renderWithNotify(
      <SignedIn>
        <DevicesView />
      </SignedIn>,
    );
    expect(await screen.findByText("Yükleniyor…")).toHaveClass("empty-state");
    await act(async () => list.resolve([]));
    expect(screen.getByText("Hiç cihaz bulunamadı.")).toHaveClass("empty-state");
  });

  it("shows a date that cannot be formatted as it came", async () => {
    devices[1].lastSeenAt = "dün akşam";
    await mount();
    expect((await screen.findByText(/dün akşam/)).textContent).toBe("Son görülme: dün akşam");
  });
});

describe("cards above the list", () => {
  it("on another device: no approvals or crash requests, the boards explanation, then the list", async () => {
    await mount(makeProfile({ isApprovalDevice: false }));
    await screen.findByText("Salon Bilgisayarı");
    const titles = [...document.querySelectorAll(".section-title")].map((t) => t.textContent);
    expect(titles).toEqual(["Education Tahtaları"]);
    expect(screen.getByText(/yalnızca hesabın ana onay cihazında görünür/)).toHaveClass("empty-state");
    expect(service.requests().filter((r) => r !== "GET /auth/me" && r !== "GET /devices")).toEqual([]);
  });

  it("on the approval device: pending approvals, boards, crash reports, then the list", async () => {
    service.answer("GET /auth/login/approval/pending", [
      { id: 7, requestingDeviceName: "Yeni Dizüstü", createdAt: "2025-03-01T10:00:00Z" },
    ]);
    service.answer("GET /auth/password-reset/pending", []);
    service.answer("GET /velto-os/education/boards", []);
    service.answer("GET /velto-os/crash-reports", [
      {
        id: 3,
        title: "Takılma raporu",
        kind: "watchdog",
        deviceName: "Tahta 1",
        version: "2.4",
        createdAt: "2025-03-01T08:00:00Z",
      },
    ]);
    await mount(makeProfile({ isApprovalDevice: true }));
    await screen.findByText("Takılma raporu");
    await screen.findByText(/Yeni Dizüstü/);
    const blocks = [...document.querySelectorAll("h3.section-title, [aria-label='Cihaz listesi']")];
    expect(blocks.map((b) => (b.matches("h3") ? b.textContent : "device list"))).toEqual([
      "Bekleyen Onaylar",
      "Education Tahtaları",
      "Hata Raporları",
      "device list",
    ]);
  });
});

describe("rename", () => {
  it("edits in place with a focused field, saves the trimmed name and reloads", async () => {
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Yeniden Adlandır"));
    const field = screen.getByRole("textbox", { name: "Cihaz adı" });
    expect(field).toHaveClass("device-rename-input");
    expect(field).toHaveValue("Salon Bilgisayarı");
    expect(field).toHaveFocus();
    expect(within(field.closest(".device-row") as HTMLElement).getByRole("button", { name: "Vazgeç" })).toHaveClass(
      "button-ghost",
    );

    await userEvent.clear(field);
    await userEvent.type(field, "  Mutfak Tableti  ");
    devices[1].deviceName = "Mutfak Tableti";
    await userEvent.click(screen.getByRole("button", { name: "Kaydet" }));
    expect(patchBodies()).toEqual([{ path: "/devices/2", body: { deviceName: "Mutfak Tableti" } }]);
    await waitFor(() => expect(devicesLoads()).toBe(2));
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(row("Mutfak Tableti").querySelector(".device-name")).toHaveTextContent("Mutfak Tableti");
  });

  it("saves on Enter like Kaydet", async () => {
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Yeniden Adlandır"));
    await userEvent.type(screen.getByRole("textbox"), " 2{Enter}");
    expect(patchBodies()).toEqual([{ path: "/devices/2", body: { deviceName: "Salon Bilgisayarı 2" } }]);
  });

  it("sends nothing for a name of spaces and stays in editing", async () => {
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Yeniden Adlandır"));
    const field = screen.getByRole("textbox");
    await userEvent.clear(field);
    await userEvent.type(field, "   {Enter}");
    await userEvent.click(screen.getByRole("button", { name: "Kaydet" }));
    expect(patchBodies()).toEqual([]);
    expect(screen.getByRole("textbox")).toHaveValue("   ");
  });

  it("Vazgeç leaves without a request; another row's rename moves the editing there", async () => {
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Yeniden Adlandır"));
    await userEvent.click(rowButton("Çalışma Masası", "Yeniden Adlandır"));
    expect(screen.getAllByRole("textbox")).toHaveLength(1);
    expect(screen.getByRole("textbox")).toHaveValue("Çalışma Masası");
    expect(within(row("Salon Bilgisayarı")).getByRole("button", { name: "Yeniden Adlandır" })).toBeInTheDocument();

    await userEvent.click(screen.getByRole("button", { name: "Vazgeç" }));
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(patchBodies()).toEqual([]);
  });

  it.each([
    ["Escape in the unchanged field", "", async () => userEvent.keyboard("{Escape}")],
    ["Escape in a field changed back", " 2{Backspace}{Backspace}", async () => userEvent.keyboard("{Escape}")],
    ["Vazgeç after typing", " 2", async () => userEvent.click(screen.getByRole("button", { name: "Vazgeç" }))],
  ])("%s cancels the rename, and focus goes back to the row's Yeniden Adlandır", async (_name, typed, cancel) => {
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Yeniden Adlandır"));
    if (typed) await userEvent.type(screen.getByRole("textbox"), typed);
    await cancel();
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(row("Salon Bilgisayarı").querySelector(".device-name")).toHaveTextContent("Salon Bilgisayarı");
    expect(patchBodies()).toEqual([]);
    expect(rowButton("Salon Bilgisayarı", "Yeniden Adlandır")).toHaveFocus();
  });

  it("keeps a changed name on Escape; Kaydet then sends it", async () => {
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Yeniden Adlandır"));
    await userEvent.type(screen.getByRole("textbox"), " 2");
    await userEvent.keyboard("{Escape}");
    expect(screen.getByRole("textbox")).toHaveValue("Salon Bilgisayarı 2");
    expect(screen.getByRole("textbox")).toHaveFocus();
    await userEvent.click(screen.getByRole("button", { name: "Kaydet" }));
    expect(patchBodies()).toEqual([{ path: "/devices/2", body: { deviceName: "Salon Bilgisayarı 2" } }]);
  });

  it("disables the row's Kaydet, role and Kaldır while it runs; a failure keeps the row editing", async () => {
    const patch = deferred();
    service.answer("PATCH /devices/2", () => patch.promise);
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Yeniden Adlandır"));
    await userEvent.click(screen.getByRole("button", { name: "Kaydet" }));

    const busy = row("Salon Bilgisayarı");
    for (const label of ["Kaydet", "Onay Cihazı Yap", "Kaldır"])
      expect(within(busy).getByRole("button", { name: label })).toBeDisabled();
    expect(within(busy).getByRole("button", { name: "Vazgeç" })).toBeEnabled();
    for (const button of within(row("Çalışma Masası")).getAllByRole("button")) expect(button).toBeEnabled();

    await act(async () => patch.reject(httpFailure(404, { error: "DEVICE_NOT_FOUND" })));
    expect(errorLine()).toHaveTextContent("Cihaz bulunamadı.");
    expect(screen.getByRole("textbox")).toHaveValue("Salon Bilgisayarı");
    expect(within(busy).getByRole("button", { name: "Kaydet" })).toBeEnabled();
    expect(devicesLoads()).toBe(1);
  });
});

describe("rename while it runs", () => {
  it("sends one PATCH for three Enters while the first runs, and takes Enter again once it failed", async () => {
    const patch = deferred();
    service.answer("PATCH /devices/2", () => patch.promise);
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Yeniden Adlandır"));
    const field = screen.getByRole("textbox");
    await userEvent.type(field, "{Enter}{Enter}");
    fireEvent.keyDown(field, { key: "Enter" });
    expect(patchBodies()).toEqual([{ path: "/devices/2", body: { deviceName: "Salon Bilgisayarı" } }]);

    await act(async () => patch.reject(NETWORK_FAILURE));
    service.answer("PATCH /devices/2", null);
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Enter" });
    expect(patchBodies()).toHaveLength(2);
  });

  it("starts the rename of a name of the wrong type from an empty field, and saves what is typed", async () => {
    devices[1].deviceName = { text: "Salon" } as unknown as string;
    await mount();
    const second = (await screen.findAllByRole("button", { name: "Yeniden Adlandır" }))[1];
    await userEvent.click(second);
    expect(screen.getByRole("textbox")).toHaveValue("");
    await userEvent.type(screen.getByRole("textbox"), "Salon{Enter}");
    expect(patchBodies()).toEqual([{ path: "/devices/2", body: { deviceName: "Salon" } }]);
  });
});

describe("approval role", () => {
  it.each([
    ["the approval device's row", false, "Çalışma Masası", "Onay Cihazını Kaldır", "/devices/1/approval-device"],
    ["another row", true, "Salon Bilgisayarı", "Onay Cihazı Yap", "/devices/2/approval-device"],
  ])("%s sends enabled %s and reloads", async (_case, enabled, name, label, path) => {
    await mount();
    await userEvent.click(rowButton(name, label));
    expect(patchBodies()).toEqual([{ path, body: { enabled } }]);
    await waitFor(() => expect(devicesLoads()).toBe(2));
  });

  it("shows the service's message on failure and enables the buttons again", async () => {
    service.answer("PATCH /devices/2/approval-device", () => {
      throw httpFailure(409, { error: "APPROVAL_DEVICE_EXISTS", message: "Hesabın zaten bir onay cihazı var." });
    });
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Onay Cihazı Yap"));
    expect(errorLine()).toHaveTextContent("Hesabın zaten bir onay cihazı var.");
    expect(rowButton("Salon Bilgisayarı", "Onay Cihazı Yap")).toBeEnabled();
    expect(devicesLoads()).toBe(1);
  });
});

describe("removal", () => {
  it("asks first and sends nothing on a no", async () => {
    confirmAnswer = false;
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Kaldır"));
    expect(questions).toEqual([
      '"Salon Bilgisayarı" cihazını kaldırmak istiyor musun? Bu cihazdaki oturum kapatılacak.',
    ]);
    expect(service.ipc.calls("api_delete")).toEqual([]);
    expect(rowButton("Salon Bilgisayarı", "Kaldır")).toBeEnabled();
  });

  it("on a yes deletes the device and reloads the list", async () => {
    await mount();
    devices = devices.slice(0, 1);
    await userEvent.click(rowButton("Salon Bilgisayarı", "Kaldır"));
    expect(service.ipc.calls("api_delete")).toEqual([{ path: "/devices/2", body: null }]);
    await waitFor(() => expect(screen.queryByText("Salon Bilgisayarı")).toBeNull());
    expect(devicesLoads()).toBe(2);
  });

  it.each([
    [
      "the service's refusal",
      () => service.answer("DELETE /devices/2", () => Promise.reject(NETWORK_FAILURE)),
      NETWORK_TEXT,
    ],
    [
      "a question that cannot be asked",
      () => service.ipc.failOp("dialog:confirm", "dialog failed"),
      "Cihaz kaldırılamadı.",
    ],
  ])("shows %s on the error line", async (_case, arrange, text) => {
    arrange();
    await mount();
    await userEvent.click(rowButton("Salon Bilgisayarı", "Kaldır"));
    await waitFor(() => expect(errorLine()).toHaveTextContent(text));
    expect(screen.getByText("Salon Bilgisayarı")).toBeInTheDocument();
  });
});

describe("loading", () => {
  it("keeps the last list under the error line when a reload fails, and clears the line on the next load", async () => {
    await mount();
    await screen.findByText("Salon Bilgisayarı");
    service.answer("GET /devices", () => Promise.reject(httpFailure(500)));
    await userEvent.click(screen.getByRole("button", { name: "Yenile" }));
    expect(await screen.findByText("Sunucu hatası (500).")).toHaveClass("error-text");
    expect(screen.getByText("Salon Bilgisayarı")).toBeInTheDocument();
    // The error line stands above the list.
    expect(
      errorLine()!.compareDocumentPosition(row("Salon Bilgisayarı")) & Node.DOCUMENT_POSITION_FOLLOWING,
    ).toBeTruthy();

    const list = deferred<Device[]>();
    service.answer("GET /devices", () => list.promise);
    fireEvent.click(screen.getByRole("button", { name: "Yenile" }));
    expect(errorLine()).toBeNull();
    await act(async () => list.resolve(makeDevices()));
  });

  it("keeps showing the loading line under the error when the first load fails", async () => {
    service.answer("GET /devices", () => Promise.reject(NETWORK_FAILURE));
    await mount();
    expect(await screen.findByText(NETWORK_TEXT)).toHaveClass("error-text");
    expect(screen.getByText("Yükleniyor…")).toBeInTheDocument();
  });

  it("reloads once, 250 ms after the first of a burst of device signals", async () => {
    const view = await mount();
    // Timers that move only when told: ones that also follow real time let a
    // busy machine run the window out between two steps.
    vi.useFakeTimers();
    try {
      view.signal("velto_id.devices");
      await advance(100);
      view.signal("velto_id.devices");
      view.signal("velto_id.profile");
      await advance(140);
      expect(devicesLoads()).toBe(1);
      await advance(20);
      expect(devicesLoads()).toBe(2);
      await advance(1000);
      expect(devicesLoads()).toBe(2);
    } finally {
      vi.useRealTimers();
    }
  });
});
