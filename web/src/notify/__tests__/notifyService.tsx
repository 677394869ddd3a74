import { act, render } from "@testing-library/react";
import type { ReactNode } from "react";
import { vi } from "vitest";
import type { NotificationItem } from "../../lib/types";
import { SettingsProvider } from "../../settings/SettingsProvider";
import { installFakeIpc, type FakeIpc } from "../../test/fakeIpc";
import { installFakeWebSocket } from "../../test/fakeWebSocket";
import { NotifyProvider } from "../NotifyProvider";
import { useNotify, type NotifyContextValue } from "../NotifyContext";

// The notification service as the page reaches it: POST /notify/token through
// api_post, the REST side through notify_request, the live side through a fake
// WebSocket. Routes are "METHOD path" with the exact path; a reply is a value
// or a function of the call that may throw a failure text or return a promise.

export const WS_URL = "ws://127.0.0.1:47600/notify/v1/ws";
export const FIRST_PAGE = "GET /v1/notifications?limit=30";
export const UNREAD_COUNT = "GET /v1/notifications/unread-count";
export const REGISTER = "POST /v1/devices/register";
export const DELETE = "POST /v1/notifications/delete";

export interface NotifyCall {
  method: string;
  path: string;
  token: string;
  body: unknown;
}

export type NotifyReply = unknown | ((call: NotifyCall) => unknown);

export function httpFailure(status: number, body: unknown = null): string {
  return JSON.stringify({ body, status });
}

export const NETWORK_FAILURE = JSON.stringify({ error: "NETWORK_ERROR", message: "Could not connect to server" });

/** A reply function that fails with `failure` every time. */
export const failing = (failure: string) => () => {
  throw failure;
};

/** A token whose `accessToken` is "tok-" + n, valid for an hour from now. */
export function makeToken(n: number, lifetimeS = 3600) {
  return {
    accessToken: `tok-${n}`,
    expiresAt: Date.now() / 1000 + lifetimeS,
    wsUrl: WS_URL,
    device: { installationId: "inst-1", name: "Çalışma Masası" },
  };
}

export function makeItem(id: NotificationItem["id"], overrides: Partial<NotificationItem> = {}): NotificationItem {
  return {
    id,
    title: `Bildirim ${id}`,
    body: `Gövde ${id}`,
    created_at: "2025-03-01T09:30:00.000Z",
    read_at: null,
    archived_at: null,
    category: "general",
    application_id: "velto_id",
    resource_type: null,
    resource_id: null,
    event_type: "velto_id.info",
    ...overrides,
  };
}

export interface NotifyService {
  ipc: FakeIpc;
  sockets: ReturnType<typeof installFakeWebSocket>;
  /** How POST /notify/token answers its n-th request (1-based): a value, or throw a failure text. */
  tokenReply: (n: number) => unknown;
  on(route: string, reply: NotifyReply): void;
  /** notify_request calls, optionally only those of one route. */
  calls(route?: string): NotifyCall[];
  tokenRequests(): number;
}

export function installNotifyService(): NotifyService {
  const ipc = installFakeIpc();
  const sockets = installFakeWebSocket();
  const routes = new Map<string, NotifyReply>([
    [REGISTER, { id: "dev-1" }],
    [FIRST_PAGE, { notifications: [], next_cursor: null }],
    [UNREAD_COUNT, { unread_count: 0 }],
  ]);
  let tokens = 0;

  const service: NotifyService = {
    ipc,
    sockets,
    tokenReply: (n) => makeToken(n),
    on: (route, reply) => void routes.set(route, reply),
    calls: (route) =>
      ipc
        .calls("notify_request")
        .map((args) => args as unknown as NotifyCall)
        .filter((call) => route === undefined || `${call.method} ${call.path}` === route),
    tokenRequests: () => tokens,
  };

  ipc.handle("api_post", ({ path }: Record<string, unknown>) => {
    if (path !== "/notify/token") throw httpFailure(404);
    tokens += 1;
    return service.tokenReply(tokens);
  });
  ipc.handle("notify_request", (args: Record<string, unknown>) => {
    const call = args as unknown as NotifyCall;
    const route = `${call.method} ${call.path}`;
    if (!routes.has(route)) throw httpFailure(404, { error: "NOT_FOUND" });
    const reply = routes.get(route);
    return typeof reply === "function" ? (reply as (call: NotifyCall) => unknown)(call) : reply;
  });
  return service;
}

/** Lets pending bridge promises settle and advances fake time by `ms`, inside act. */
export async function advance(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Records what a stubbed system-notification service was asked to show. */
export function installGrantedNotifications(): { title: string; body?: string }[] {
  const shown: { title: string; body?: string }[] = [];
  vi.stubGlobal(
    "Notification",
    class {
      static permission = "granted";
      constructor(title: string, options?: NotificationOptions) {
        shown.push({ title, body: options?.body });
      }
    },
  );
  return shown;
}

/** The provider's latest context value, read by a probe inside it. */
export const probe: { current: NotifyContextValue } = { current: null as unknown as NotifyContextValue };

function Probe() {
  probe.current = useNotify();
  return null;
}

/** Mounts the real provider (under the preference store) and lets its start sequence run. */
export async function mountProvider(children?: ReactNode) {
  const view = render(
    <SettingsProvider>
      <NotifyProvider>
        <Probe />
        {children}
      </NotifyProvider>
    </SettingsProvider>,
  );
  await advance();
  return view;
}

/** Runs a member of the context inside act and hands back its result or failure. */
export async function run<T>(operation: () => Promise<T>): Promise<{ value?: T; error?: unknown }> {
  let outcome: { value?: T; error?: unknown } = {};
  await act(async () => {
    try {
      outcome = { value: await operation() };
    } catch (error) {
      outcome = { error };
    }
  });
  return outcome;
}
