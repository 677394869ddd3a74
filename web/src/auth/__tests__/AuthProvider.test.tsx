import { act, render, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../lib/bridge";
import { AuthProvider, useAuth, type AuthContextValue } from "../AuthProvider";
import {
  PROFILE,
  advance,
  failing,
  httpFailure,
  installService,
  NETWORK_FAILURE,
  type ServiceDouble,
} from "./serviceDouble";

const APPROVAL_PATH = "/auth/login/approval/apr-1";
const UNKNOWN_DEVICE = httpFailure(403, { error: "UNKNOWN_DEVICE", message: "Bu cihaz tanınmıyor." });
const PENDING_REPLY = {
  status: "PENDING_APPROVAL",
  approvalId: "apr-1",
  fallbackCode: "482913",
  expiresAt: "2030-01-01T00:00:00Z",
};

let service: ServiceDouble;
let auth: AuthContextValue;

function Probe() {
  auth = useAuth();
  return null;
}

async function mount(hasSession: unknown = false) {
  service.ipc.handle("has_session", hasSession);
  const view = render(
    <AuthProvider>
      <Probe />
    </AuthProvider>,
  );
  await advance();
  return view;
}

/** Runs an operation of the provider inside act and waits for it. */
async function run(operation: () => Promise<void> | void) {
  await act(async () => {
    await operation();
  });
}

/** Signs in on a new device and leaves the provider waiting for approval. */
async function startApproval() {
  service.post("/auth/login", failing(UNKNOWN_DEVICE));
  service.post("/auth/login/new-device", PENDING_REPLY);
  const view = await mount();
  await run(() => auth.login("ayse", "gizli"));
  return view;
}

function pollCount(): number {
  return service.requests().filter((p) => p === APPROVAL_PATH).length;
}

beforeEach(() => {
  vi.useFakeTimers();
  service = installService();
});

afterEach(() => {
  vi.useRealTimers();
  service.ipc.uninstall();
});

describe("useAuth", () => {
  it("throws outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useAuth())).toThrow("useAuth must be used within AuthProvider");
  });

  it("keeps the value's identity while nothing changes", async () => {
    const view = await mount();
    const first = auth;
    view.rerender(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    expect(auth).toBe(first);
  });
});

describe("boot check", () => {
  it.each([
    { name: "no stored session", session: false, me: undefined, expected: null, profileRequests: 0 },
    { name: "session and profile", session: true, me: PROFILE, expected: PROFILE, profileRequests: 1 },
    {
      name: "profile answers 401",
      session: true,
      me: failing(httpFailure(401, { error: "UNAUTHORIZED" })),
      expected: null,
      profileRequests: 1,
    },
    { name: "service unreachable", session: true, me: failing(NETWORK_FAILURE), expected: null, profileRequests: 1 },
  ])("$name", async ({ session, me, expected, profileRequests }) => {
    if (me !== undefined) service.get("/auth/me", me);
    await mount(session);
    expect(auth.booting).toBe(false);
    expect(auth.me).toEqual(expected);
    expect(auth.loginError).toBeNull();
    expect(service.requests().filter((p) => p === "/auth/me")).toHaveLength(profileRequests);
  });

  it("ends signed out when the session probe itself fails", async () => {
    service.ipc.fail("has_session", "missing application state");
    render(
      <AuthProvider>
        <Probe />
      </AuthProvider>,
    );
    expect(auth.booting).toBe(true);
    await advance();
    expect(auth.booting).toBe(false);
    expect(auth.me).toBeNull();
  });
});

describe("login", () => {
  it("signs in on a known device and loads the profile", async () => {
    service.post("/auth/login", { ok: true });
    service.get("/auth/me", PROFILE);
    await mount();

    let done!: Promise<void>;
    act(() => {
      done = auth.login("ayse@evelto.com", " pass word ");
    });
    expect(auth.submitting).toBe(true);
    await run(() => done);

    expect(service.posted("/auth/login")).toEqual([
      { eveltoAddress: "ayse@evelto.com", password: " pass word ", clientName: "Velto Panel" },
    ]);
    expect(service.posted("/auth/login/new-device")).toEqual([]);
    expect(auth.me).toEqual(PROFILE);
    expect(auth.submitting).toBe(false);
    expect(auth.loginError).toBeNull();
  });

  it.each([
    {
      name: "wrong credentials without a service message use the error model's text",
      failure: httpFailure(401, { error: "INVALID_CREDENTIALS" }),
      text: "E-Velto adresi veya şifre hatalı.",
    },
    {
      name: "the service's own message wins",
      failure: httpFailure(401, { error: "INVALID_CREDENTIALS", message: "Şifre yanlış." }),
      text: "Şifre yanlış.",
    },
    {
      name: "locked account",
      failure: httpFailure(429, { error: "ACCOUNT_LOCKED" }),
      text: "Çok fazla başarısız deneme. Lütfen birkaç dakika sonra tekrar deneyin.",
    },
    {
      name: "no network",
      failure: NETWORK_FAILURE,
      text: "Velto sunucularına ulaşılamıyor. İnternet bağlantınızı kontrol edin.",
    },
  ])("$name", async ({ failure, text }) => {
    service.post("/auth/login", failing(failure));
    await mount();
    await run(() => auth.login("ayse", "yanlis"));
    expect(auth.loginError).toBe(text);
    expect(auth.me).toBeNull();
    expect(auth.submitting).toBe(false);
    expect(service.posted("/auth/login/new-device")).toEqual([]);
  });

  it("switches an unknown device to the new-device request and waits for approval", async () => {
    await startApproval();

    expect(service.posted("/auth/login/new-device")).toEqual([
      { identifier: "ayse", password: "gizli", clientName: "Velto Panel" },
    ]);
    expect(auth.pending).toEqual({ approvalId: "apr-1", fallbackCode: "482913", expiresAt: "2030-01-01T00:00:00Z" });
    expect(auth.submitting).toBe(false);
    expect(auth.loginError).toBeNull();

    service.get(APPROVAL_PATH, { status: "PENDING" });
    await advance(2499);
    expect(pollCount()).toBe(0);
    await advance(1);
    expect(pollCount()).toBe(1);
    await advance(2500);
    expect(pollCount()).toBe(2);
  });

  it.each([
    { name: "an empty answer", reply: null, me: null, error: "Giriş yapılamadı." },
    { name: "a text answer", reply: "ok", me: null, error: "Giriş yapılamadı." },
    { name: "a list answer", reply: [{ status: "PENDING_APPROVAL" }], me: null, error: "Giriş yapılamadı." },
    {
      name: "a pending answer without an id",
      reply: { status: "PENDING_APPROVAL", fallbackCode: "123456" },
      me: null,
      error: "Giriş yapılamadı.",
    },
    { name: "an accepted device", reply: { status: "TRUSTED" }, me: PROFILE, error: null },
    {
      name: "a failing new-device request",
      reply: failing(httpFailure(401, { error: "INVALID_CREDENTIALS" })),
      me: null,
      error: "E-Velto adresi veya şifre hatalı.",
    },
  ])("new-device request with $name", async ({ reply, me, error }) => {
    service.post("/auth/login", failing(UNKNOWN_DEVICE));
    service.post("/auth/login/new-device", reply);
    service.get("/auth/me", PROFILE);
    await mount();
    await run(() => auth.login("ayse", "gizli"));
    expect(auth.me).toEqual(me);
    expect(auth.loginError).toBe(error);
    expect(auth.pending).toBeNull();
    expect(auth.submitting).toBe(false);
  });

  it("does not ask for the new-device request when only the profile load fails as unknown device", async () => {
    service.post("/auth/login", { status: "OK" });
    service.get("/auth/me", failing(UNKNOWN_DEVICE));
    await mount();
    await run(() => auth.login("ayse", "gizli"));
    expect(service.requests()).not.toContain("/auth/login/new-device");
    expect(auth.me).toBeNull();
    expect(auth.loginError).not.toBeNull();
  });

  it("clears the previous error when a new attempt starts", async () => {
    service.post("/auth/login", failing(httpFailure(401, { error: "INVALID_CREDENTIALS" })));
    await mount();
    await run(() => auth.login("ayse", "yanlis"));
    expect(auth.loginError).not.toBeNull();

    service.post("/auth/login", () => new Promise(() => {}));
    act(() => void auth.login("ayse", "dogru"));
    await advance();
    expect(auth.loginError).toBeNull();
    expect(auth.submitting).toBe(true);
  });
});

describe("approval poll", () => {
  it.each([
    { name: "approved", answer: { status: "APPROVED" } as unknown, me: PROFILE, error: null },
    { name: "denied", answer: { status: "DENIED" }, me: null, error: "Giriş isteği reddedildi." },
    { name: "expired", answer: { status: "EXPIRED" }, me: null, error: "Onay süresi doldu, tekrar deneyin." },
    {
      name: "gone (404)",
      answer: failing(httpFailure(404, { error: "NOT_FOUND" })),
      me: null,
      error: "Onay isteği bulunamadı, tekrar deneyin.",
    },
  ])("$name ends the poll", async ({ answer, me, error }) => {
    await startApproval();
    service.get(APPROVAL_PATH, answer);
    service.get("/auth/me", PROFILE);

    await advance(2500);
    expect(auth.pending).toBeNull();
    expect(auth.me).toEqual(me);
    expect(auth.loginError).toBe(error);

    await advance(10_000);
    expect(pollCount()).toBe(1);
  });

  it.each([
    { name: "a 500 answer", answer: failing(httpFailure(500, null)) },
    { name: "no network", answer: failing(NETWORK_FAILURE) },
    { name: "a still-pending status", answer: { status: "PENDING_APPROVAL" } },
    { name: "an empty answer", answer: null },
  ])("$name keeps polling", async ({ answer }) => {
    await startApproval();
    service.get(APPROVAL_PATH, answer);

    await advance(2500 * 3);
    expect(pollCount()).toBe(3);
    expect(auth.pending).not.toBeNull();
    expect(auth.loginError).toBeNull();
  });

  it("does not wait for a slow answer before the next poll", async () => {
    await startApproval();
    const answers: Array<(v: unknown) => void> = [];
    service.get(APPROVAL_PATH, () => new Promise((resolve) => answers.push(resolve)));

    await advance(2500 * 2);
    expect(pollCount()).toBe(2);

    // The later poll's answer settles first and is handled when it arrives.
    answers[1]({ status: "DENIED" });
    await advance();
    expect(auth.loginError).toBe("Giriş isteği reddedildi.");
    answers[0]({ status: "APPROVED" });
    await advance();
    expect(auth.me).toBeNull();
  });

  it("ends with the not-found text when the approved profile answers 404", async () => {
    await startApproval();
    service.get(APPROVAL_PATH, { status: "APPROVED" });
    service.get("/auth/me", failing(httpFailure(404, null)));
    await advance(2500);
    expect(auth.me).toBeNull();
    expect(auth.pending).toBeNull();
    expect(auth.loginError).toBe("Onay isteği bulunamadı, tekrar deneyin.");
  });

  it("puts the approval id into the poll path", async () => {
    service.post("/auth/login", failing(UNKNOWN_DEVICE));
    service.post("/auth/login/new-device", { ...PENDING_REPLY, approvalId: "a1b2-c3" });
    service.get("/auth/login/approval/a1b2-c3", { status: "PENDING" });
    await mount();
    await run(() => auth.login("ayse", "gizli"));
    await advance(2500);
    expect(service.requests()).toContain("/auth/login/approval/a1b2-c3");
  });
});

describe("cancelPending, logout and refreshMe", () => {
  it("cancel returns to the form without an error and ignores late answers", async () => {
    await startApproval();
    let answer!: (v: unknown) => void;
    service.get(APPROVAL_PATH, () => new Promise((resolve) => (answer = resolve)));
    await advance(2500);

    act(() => auth.cancelPending());
    expect(auth.pending).toBeNull();
    expect(auth.loginError).toBeNull();

    answer({ status: "DENIED" });
    await advance(10_000);
    expect(auth.loginError).toBeNull();
    expect(pollCount()).toBe(1);
    expect(service.requests().filter((p) => p === "/auth/logout")).toEqual([]);
  });

  it("logout signs out even when the service is unreachable", async () => {
    service.get("/auth/me", PROFILE);
    service.post("/auth/logout", failing(NETWORK_FAILURE));
    await mount(true);
    expect(auth.me).toEqual(PROFILE);

    await run(() => auth.logout());
    expect(auth.me).toBeNull();
    expect(service.posted("/auth/logout")).toEqual([null]);
  });

  it("logout during an approval stops the poll", async () => {
    await startApproval();
    service.post("/auth/logout", null);
    service.get(APPROVAL_PATH, { status: "PENDING" });
    await run(() => auth.logout());
    await advance(10_000);
    expect(auth.pending).toBeNull();
    expect(pollCount()).toBe(0);
  });

  it("unmounting stops the poll", async () => {
    const view = await startApproval();
    service.get(APPROVAL_PATH, { status: "PENDING" });
    view.unmount();
    await advance(10_000);
    expect(pollCount()).toBe(0);
  });

  it("refreshMe replaces the profile and rejects with the ApiError, keeping the old one", async () => {
    service.get("/auth/me", PROFILE);
    await mount(true);

    const renamed = { ...PROFILE, device: { ...PROFILE.device, deviceName: "Dizüstü" } };
    service.get("/auth/me", renamed);
    await run(() => auth.refreshMe());
    expect(auth.me).toEqual(renamed);

    service.get("/auth/me", failing(httpFailure(401, { error: "UNAUTHORIZED", message: "Oturum sona erdi." })));
    let failure: unknown;
    await run(() => auth.refreshMe().catch((err: unknown) => void (failure = err)));
    expect(failure).toBeInstanceOf(ApiError);
    expect(failure).toMatchObject({ status: 401, message: "Oturum sona erdi." });
    expect(auth.me).toEqual(renamed);
  });
});
