import { act, render } from "@testing-library/react";
import type { ReactElement } from "react";
import { vi } from "vitest";
import type { NotificationItem } from "../lib/types";
import { createListenerSet } from "../lib/listenerSet";
import { NotifyContext, type NotifyContextValue } from "../notify/NotifyContext";
import { installFakeIpc, type FakeIpc } from "./fakeIpc";

// The account side of the service behind the API commands, as the back end
// passes its answers on. A route is "METHOD path"; its reply is a value, or a
// function that may throw a failure text or return a promise.

export const NETWORK_FAILURE = JSON.stringify({ error: "NETWORK_ERROR", message: "Could not connect to server" });
export const httpFailure = (status: number, body: unknown = null): string => JSON.stringify({ body, status });

export type Reply = unknown | (() => unknown);

const COMMAND_METHOD: Record<string, string> = {
  api_get: "GET",
  api_post: "POST",
  api_patch: "PATCH",
  api_delete: "DELETE",
};

export interface AccountService {
  ipc: FakeIpc;
  routes: Map<string, Reply>;
  /** Sets the reply of one route. */
  answer(route: string, reply: Reply): void;
  /** The routes asked for, in order ("GET /path"). */
  requests(): string[];
  count(route: string): number;
}

export function installAccountService(initial: Record<string, Reply> = {}): AccountService {
  const ipc = installFakeIpc();
  const routes = new Map<string, Reply>(Object.entries(initial));
  for (const [command, method] of Object.entries(COMMAND_METHOD)) {
    ipc.handle(command, ({ path }: Record<string, unknown>) => {
      const route = `${method} ${String(path)}`;
      if (!routes.has(route)) throw httpFailure(404, { error: "NOT_FOUND" });
      const reply = routes.get(route);
      return typeof reply === "function" ? (reply as () => unknown)() : reply;
    });
  }
  const requests = () =>
    ipc.invoke.mock.calls
      .filter(([command]) => command in COMMAND_METHOD)
      .map(([command, args]) => `${COMMAND_METHOD[command]} ${String(args?.path)}`);
  return {
    ipc,
    routes,
    answer: (route, reply) => void routes.set(route, reply),
    requests,
    count: (route) => requests().filter((r) => r === route).length,
  };
}

/** A promise with its resolve and reject at hand. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

export interface NotifyState {
  enabled?: boolean | null;
  unread?: number;
}

/** Renders `ui` inside a notification context whose notifications and signals the test drives. */
export function renderWithNotify(ui: ReactElement, state: NotifyState = {}) {
  const notifications = createListenerSet<NotificationItem>();
  const signals = createListenerSet<string>();
  const context = (next: NotifyState): NotifyContextValue => ({
    enabled: next.enabled === undefined ? true : next.enabled,
    connected: true,
    items: [],
    unread: next.unread ?? 0,
    nextCursor: null,
    reload: vi.fn(),
    loadMore: vi.fn(),
    markRead: vi.fn(),
    readAll: vi.fn(),
    archive: vi.fn(),
    remove: vi.fn(),
    open: vi.fn(),
    subscribe: notifications.add,
    subscribeSignals: signals.add,
  });
  const wrap = (element: ReactElement, next: NotifyState) => (
    <NotifyContext.Provider value={context(next)}>{element}</NotifyContext.Provider>
  );
  const view = render(wrap(ui, state));
  return {
    ...view,
    rerender: (element: ReactElement, next: NotifyState = state) => view.rerender(wrap(element, next)),
    notify: (item: Partial<NotificationItem>) => act(() => notifications.emit(item as NotificationItem)),
    signal: (topic: string) => act(() => signals.emit(topic)),
  };
}

/**
 * Runs `body` with fake timers that also move with real time, which waitFor
 * needs. A body that checks a window of time says `followRealTime: false`:
 * otherwise a busy machine can run the window out between two steps.
 */
export async function withFakeTimers(body: () => Promise<void>, { followRealTime = true } = {}): Promise<void> {
  vi.useFakeTimers({ shouldAdvanceTime: followRealTime });
  try {
    await body();
  } finally {
    vi.useRealTimers();
  }
}

export const advance = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
