import { act, render, renderHook } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../lib/bridge";
import { SettingsProvider } from "../../settings/SettingsProvider";
import { installFakeIpc } from "../../test/fakeIpc";
import { NotifyProvider } from "../NotifyProvider";
import { notifyRequest } from "../notifyApi";
import { useNotify } from "../NotifyContext";
import {
  FIRST_PAGE,
  NETWORK_FAILURE,
  REGISTER,
  UNREAD_COUNT,
  advance,
  failing,
  httpFailure,
  installNotifyService,
  makeToken,
  mountProvider,
  probe,
  run,
  type NotifyService,
} from "./notifyService";

const READ_ALL = "POST /v1/notifications/read-all";
let service: NotifyService;

beforeEach(() => {
  vi.useFakeTimers();
  service = installNotifyService();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe("useNotify", () => {
  it("throws outside the provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useNotify())).toThrow("useNotify must be used within NotifyProvider");
  });
});

describe("notifyRequest", () => {
  const token = makeToken(1);

  it("sends method, path, token and a null body when none is given", async () => {
    const ipc = installFakeIpc();
    ipc.handle("notify_request", { ok: true });
    await expect(notifyRequest(token, "GET", "/v1/notifications?limit=30")).resolves.toEqual({ ok: true });
    expect(ipc.calls("notify_request")).toEqual([
      { method: "GET", path: "/v1/notifications?limit=30", token: "tok-1", body: null },
    ]);
  });

  it.each([
    ["an HTTP status", httpFailure(500, { error: "INTERNAL", message: "iç hata" }), 500],
    ["a 401", httpFailure(401, null), 401],
    ["a network failure", NETWORK_FAILURE, undefined],
    ["a refused path", JSON.stringify({ error: "INVALID_PATH", message: "Geçersiz Velto Notify yolu" }), undefined],
    ["a status that is not a number", JSON.stringify({ status: "404", body: null }), undefined],
    ["a plain text", "command notify_request not found", undefined],
    ["not a text", new Error("gone"), undefined],
  ])("turns %s into the one user text, keeping only the status", async (_name, failure, status) => {
    const ipc = installFakeIpc();
    ipc.fail("notify_request", failure);
    const error = await notifyRequest(token, "POST", "/v1/notifications/read-all").catch((err: unknown) => err);
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({ message: "Bildirim servisine ulaşılamadı.", status, code: undefined });
  });
});

describe("start sequence", () => {
  it("treats a 503 token answer as the service switched off: no registration, list or socket", async () => {
    service.tokenReply = failing(httpFailure(503, { error: "NOTIFY_DISABLED" }));
    await mountProvider();
    expect(probe.current.enabled).toBe(false);
    expect(service.calls()).toEqual([]);
    expect(service.sockets.instances).toEqual([]);
  });

  it.each([
    ["a network failure", failing(NETWORK_FAILURE)],
    ["a 500", failing(httpFailure(500))],
    ["a reply that is not a token", () => "token"],
    ["a token without an access token", () => ({ ...makeToken(1), accessToken: 5 })],
    ["a token without a device", () => ({ ...makeToken(1), device: null })],
  ])("counts the service as off when the token request fails with %s", async (_name, reply) => {
    service.tokenReply = reply;
    await mountProvider();
    expect(probe.current.enabled).toBe(false);
    expect(service.calls()).toEqual([]);
  });

  it("registers this installation as a Linux device and authenticates the socket with that registration", async () => {
    service.on(REGISTER, { id: 77 });
    await mountProvider();
    expect(probe.current.enabled).toBe(true);
    expect(service.calls(REGISTER).map((c) => [c.token, c.body])).toEqual([
      ["tok-1", { installation_id: "inst-1", platform: "linux", name: "Çalışma Masası" }],
    ]);
    const socket = service.sockets.latest();
    socket.open();
    expect(socket.sent).toEqual([{ type: "auth", access_token: "tok-1", device_id: 77, last_notification_id: null }]);
  });

  it("does nothing more when it unmounts while the token is on its way", async () => {
    let answer!: (token: unknown) => void;
    service.tokenReply = (n) => new Promise((resolve) => (answer = () => resolve(makeToken(n))));
    const view = await mountProvider();
    view.unmount();
    await act(async () => answer(null));
    expect(service.calls()).toEqual([]);
    expect(service.sockets.instances).toEqual([]);
  });

  it("registers once and opens one socket under strict mode's double start", async () => {
    render(
      <StrictMode>
        <SettingsProvider>
          <NotifyProvider>{null}</NotifyProvider>
        </SettingsProvider>
      </StrictMode>,
    );
    await advance();
    expect(service.calls(REGISTER)).toHaveLength(1);
    expect(service.sockets.instances).toHaveLength(1);
  });

  it.each([
    ["registration", REGISTER],
    ["first page", FIRST_PAGE],
  ])("stays on without a live connection when the %s fails", async (_name, route) => {
    service.on(route, failing(httpFailure(500)));
    await mountProvider();
    expect(probe.current.enabled).toBe(true);
    expect(service.sockets.instances).toEqual([]);
  });
});

describe("token cache", () => {
  it.each([
    [61, 0],
    [60, 1],
  ])("with %i seconds left a call makes %i token requests", async (secondsLeft, renewals) => {
    await mountProvider();
    const before = service.tokenRequests();
    vi.setSystemTime(Date.now() + (3600 - secondsLeft) * 1000);
    service.on(READ_ALL, null);
    await run(() => probe.current.readAll());
    expect(service.tokenRequests() - before).toBe(renewals);
  });

  it("asks again on every call while the service is off and fails with NOTIFY_DISABLED", async () => {
    service.tokenReply = (n) => (n === 1 ? makeToken(1, 30) : failing(httpFailure(503))());
    await mountProvider();
    const before = service.tokenRequests();
    for (let i = 0; i < 2; i++) {
      const { error } = await run(() => probe.current.readAll());
      expect(error).toEqual(new Error("NOTIFY_DISABLED"));
      expect(error).not.toBeInstanceOf(ApiError);
    }
    expect(service.tokenRequests() - before).toBe(2);
  });
});

describe("401 repair", () => {
  const unauthorized = httpFailure(401, { error: "TOKEN_INVALID" });

  it.each([
    ["a 401 then success gives the value", [unauthorized, null], () => makeToken(9), undefined, ["tok-1", "tok-9"]],
    ["a second 401 is passed on", [unauthorized, unauthorized], () => makeToken(9), 401, ["tok-1", "tok-9"]],
    ["no token on renewal passes the first 401 on", [unauthorized], failing(httpFailure(503)), 401, ["tok-1"]],
    ["a failed renewal passes its own failure on", [unauthorized], failing(httpFailure(500)), 500, ["tok-1"]],
  ])("%s", async (_name, replies, renewal, failedWith, tokensUsed) => {
    await mountProvider();
    const tokensBefore = service.tokenRequests();
    service.tokenReply = renewal;
    let n = 0;
    service.on(READ_ALL, () => {
      const reply = replies[n++];
      if (reply) throw reply;
      return reply;
    });
    const { error } = await run(() => probe.current.readAll());
    if (failedWith === undefined) expect(error).toBeUndefined();
    else expect((error as ApiError).status).toBe(failedWith);
    expect(service.calls(READ_ALL).map((c) => c.token)).toEqual(tokensUsed);
    expect(service.tokenRequests() - tokensBefore).toBe(1);
  });

  it("does not renew for other failures", async () => {
    await mountProvider();
    const before = service.tokenRequests();
    service.on(UNREAD_COUNT, failing(httpFailure(403)));
    const { error } = await run(() => probe.current.reload());
    expect((error as ApiError).status).toBe(403);
    expect(service.tokenRequests()).toBe(before);
  });
});
