import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AuthProvider, useAuth } from "../AuthProvider";
import { LoginScreen } from "../LoginScreen";
import { advance, failing, httpFailure, installService, PROFILE, type ServiceDouble } from "./serviceDouble";

const UNKNOWN_DEVICE = httpFailure(403, { error: "UNKNOWN_DEVICE" });
const APPROVAL_PATH = "/auth/login/approval/apr-9";

let service: ServiceDouble;

// Shows the sign-in screen the way the frame does: only while signed out.
function Gate() {
  const { booting, me } = useAuth();
  if (booting) return <p>booting</p>;
  return me ? <p>signed in as {me.current.eveltoAddress}</p> : <LoginScreen />;
}

async function showScreen() {
  service.ipc.handle("has_session", false);
  service.ipc.handle("set_remember_me", null);
  const view = render(
    <AuthProvider>
      <Gate />
    </AuthProvider>,
  );
  await advance();
  return view;
}

const identifier = () => screen.getByLabelText("E-Velto Adresi / Kullanıcı Adı") as HTMLInputElement;
const password = () => screen.getByLabelText("Şifre") as HTMLInputElement;
const rememberBox = () => screen.getByRole("checkbox", { name: "Beni Hatırla" }) as HTMLInputElement;
const submitButton = () => screen.getByRole("button", { name: /Giriş/ }) as HTMLButtonElement;

function fill(id: string, pw: string) {
  fireEvent.change(identifier(), { target: { value: id } });
  fireEvent.change(password(), { target: { value: pw } });
}

async function submit() {
  fireEvent.submit(submitButton().form!);
  await advance();
}

/** Command names in call order, with the API path for service requests. */
function commandLog(): string[] {
  return service.ipc.invoke.mock.calls.map(([name, args]) => (args && "path" in args ? `${name} ${args.path}` : name));
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  service = installService();
});

afterEach(() => {
  vi.useRealTimers();
  service.ipc.uninstall();
});

describe("LoginScreen", () => {
  it("shows the form with its texts, focuses the identifier and marks only the backdrop as a drag region", async () => {
    const { container } = await showScreen();
    expect(screen.getByRole("heading", { level: 1, name: "Velto Panel" })).toBeInTheDocument();
    expect(screen.getByText("E-Velto adresiniz veya kullanıcı adınızla giriş yapın.")).toBeInTheDocument();
    expect(document.activeElement).toBe(identifier());
    expect(password()).toHaveAttribute("placeholder", "••••••••••");
    expect(identifier()).toHaveAttribute("autocomplete", "username");
    expect(password()).toHaveAttribute("autocomplete", "current-password");
    expect(submitButton()).toHaveTextContent("Giriş Yap");

    const backdrop = container.querySelector(".login-screen")!;
    expect(backdrop).toHaveAttribute("data-velto-drag-region");
    expect(container.querySelectorAll("[data-velto-drag-region]")).toHaveLength(1);
    expect(backdrop.querySelector(".login-card.glass-strong")).not.toBeNull();
  });

  it.each([
    { stored: null, ticked: true },
    { stored: "0", ticked: false },
    { stored: "1", ticked: true },
    { stored: "false", ticked: true },
  ])("remember-me starts ticked=$ticked when storage holds $stored", async ({ stored, ticked }) => {
    if (stored !== null) localStorage.setItem("velto.rememberMe", stored);
    await showScreen();
    expect(rememberBox().checked).toBe(ticked);
  });

  it("stores the box only on submit and sends it before the sign-in request", async () => {
    service.post("/auth/login", failing(httpFailure(401, { error: "INVALID_CREDENTIALS" })));
    await showScreen();

    fireEvent.click(rememberBox());
    expect(rememberBox().checked).toBe(false);
    expect(localStorage.getItem("velto.rememberMe")).toBeNull();

    fill("  ayse@evelto.com  ", " gizli şifre ");
    await submit();

    expect(localStorage.getItem("velto.rememberMe")).toBe("0");
    expect(service.ipc.calls("set_remember_me")).toEqual([{ enabled: false }]);
    const log = commandLog();
    expect(log.indexOf("set_remember_me")).toBeLessThan(log.indexOf("api_post /auth/login"));
    expect(service.posted("/auth/login")).toEqual([
      { eveltoAddress: "ayse@evelto.com", password: " gizli şifre ", clientName: "Velto Panel" },
    ]);

    fireEvent.click(rememberBox());
    await submit();
    expect(localStorage.getItem("velto.rememberMe")).toBe("1");
    expect(service.ipc.calls("set_remember_me")).toEqual([{ enabled: false }, { enabled: true }]);
  });

  it.each([
    { name: "empty identifier", id: "", pw: "gizli" },
    { name: "identifier of spaces", id: "   ", pw: "gizli" },
    { name: "empty password", id: "ayse", pw: "" },
  ])("does not submit with an $name", async ({ id, pw }) => {
    await showScreen();
    fill(id, pw);
    await submit();
    expect(commandLog()).toEqual(["has_session"]);
    expect(localStorage.getItem("velto.rememberMe")).toBeNull();
    expect(document.querySelector(".error-text")).toBeNull();
  });

  it.each([
    {
      name: "the error model's text",
      body: { error: "INVALID_CREDENTIALS" },
      text: "E-Velto adresi veya şifre hatalı.",
    },
    {
      name: "the service's message",
      body: { error: "INVALID_CREDENTIALS", message: "Hesap bilgileri eşleşmedi." },
      text: "Hesap bilgileri eşleşmedi.",
    },
  ])("a wrong password shows $name and keeps the typed values", async ({ body, text }) => {
    service.post("/auth/login", failing(httpFailure(401, body)));
    await showScreen();
    fill("ayse", "yanlis");
    await submit();
    expect(document.querySelector(".error-text")).toHaveTextContent(text);
    expect(identifier().value).toBe("ayse");
    expect(password().value).toBe("yanlis");
  });

  it("reads “Giriş yapılıyor…” and ignores further submits while signing in", async () => {
    let answer!: (v: unknown) => void;
    service.post("/auth/login", () => new Promise((resolve) => (answer = resolve)));
    service.get("/auth/me", PROFILE);
    await showScreen();
    fill("ayse", "gizli");
    await submit();

    expect(submitButton()).toHaveTextContent("Giriş yapılıyor…");
    expect(submitButton()).toBeDisabled();
    await submit();
    expect(service.posted("/auth/login")).toHaveLength(1);

    await act(async () => answer({}));
    await advance();
    expect(screen.getByText("signed in as ayse@evelto.com")).toBeInTheDocument();
  });

  it("sends nothing to the service when the remember-me choice cannot be stored", async () => {
    await showScreen();
    service.ipc.fail("set_remember_me", "missing application state");
    fill("ayse", "gizli");
    await submit();
    expect(service.posted("/auth/login")).toEqual([]);
    expect(document.querySelector(".error-text")).toHaveTextContent("Giriş yapılamadı.");
  });

  it("shows this attempt's failure, not the error of the attempt before", async () => {
    await showScreen();
    service.post("/auth/login", failing(httpFailure(401, { error: "INVALID_CREDENTIALS" })));
    fill("ayse", "yanlis");
    await submit();
    expect(document.querySelector(".error-text")).toHaveTextContent("E-Velto adresi veya şifre hatalı.");
    service.ipc.fail("set_remember_me", "missing application state");
    await submit();
    expect(document.querySelector(".error-text")).toHaveTextContent("Giriş yapılamadı.");
  });

  describe("approval view", () => {
    async function awaitApproval() {
      service.post("/auth/login", failing(UNKNOWN_DEVICE));
      service.post("/auth/login/new-device", {
        status: "PENDING_APPROVAL",
        approvalId: "apr-9",
        fallbackCode: "731 904",
        expiresAt: "2030-01-01T00:00:00Z",
      });
      await showScreen();
      fill("ayse", "gizli");
      await submit();
    }

    it("shows the fallback code and “Vazgeç” returns to the filled form without an error", async () => {
      await awaitApproval();
      service.get(APPROVAL_PATH, { status: "PENDING_APPROVAL" });

      expect(
        screen.getByText("Onay cihazınızda giriş isteğini onaylayın, veya aşağıdaki kodu girin."),
      ).toBeInTheDocument();
      expect(document.querySelector(".login-fallback-code")).toHaveTextContent("731 904");
      expect(document.querySelector(".login-approval-ring.spin")).not.toBeNull();
      expect(screen.queryByRole("textbox")).toBeNull();

      fireEvent.click(screen.getByRole("button", { name: "Vazgeç" }));
      expect(identifier().value).toBe("ayse");
      expect(password().value).toBe("gizli");
      expect(document.querySelector(".error-text")).toBeNull();
    });

    it("a denial returns to the form with “Giriş isteği reddedildi.” and the typed values", async () => {
      await awaitApproval();
      service.get(APPROVAL_PATH, { status: "DENIED" });
      await advance(2500);

      expect(document.querySelector(".login-fallback-code")).toBeNull();
      expect(document.querySelector(".error-text")).toHaveTextContent("Giriş isteği reddedildi.");
      expect(identifier().value).toBe("ayse");
      expect(password().value).toBe("gizli");
    });

    it("an approval signs in", async () => {
      await awaitApproval();
      service.get(APPROVAL_PATH, { status: "APPROVED" });
      service.get("/auth/me", PROFILE);
      await advance(2500);
      expect(screen.getByText("signed in as ayse@evelto.com")).toBeInTheDocument();
    });
  });
});
