import { vi } from "vitest";
import type { UnlistenFn } from "../lib/bridge";

type VeltoIpc = NonNullable<Window["__VELTO_IPC__"]>;

// A double of the shell's page bridge. Tests answer commands and operations per
// name; an unanswered name rejects the way the shell does, so a forgotten
// handler shows up as a failure instead of a hang.

export type IpcHandler = (args: Record<string, unknown>) => unknown;

export interface FakeIpc {
  /** Answers `invoke(command)`: a function of the args, or a fixed reply value. */
  handle(command: string, handler: IpcHandler | unknown): void;
  /** Makes `invoke(command)` reject with `failure` (a text, as the shell rejects). */
  fail(command: string, failure: unknown): void;
  /** Answers `op(operation)` like `handle`. */
  handleOp(operation: string, handler: IpcHandler | unknown): void;
  /** Makes `op(operation)` reject with `failure`. */
  failOp(operation: string, failure: unknown): void;
  /** Delivers a native event to the current listeners, as the shell does. */
  emit(event: string, payload: unknown): void;
  /** Number of live listeners of an event. */
  listenerCount(event: string): number;
  /** Every invoke call, in order. */
  invoke: ReturnType<typeof vi.fn<(command: string, args?: Record<string, unknown>) => Promise<unknown>>>;
  op: ReturnType<typeof vi.fn<(operation: string, args?: Record<string, unknown>) => Promise<unknown>>>;
  /** The calls of one command, as their argument objects. */
  calls(command: string): Record<string, unknown>[];
  uninstall(): void;
}

function answer(
  table: Map<string, IpcHandler>,
  name: string,
  args: Record<string, unknown>,
  kind: string,
): Promise<unknown> {
  const handler = table.get(name);
  if (!handler) {
    return Promise.reject(kind === "op" ? `Command ${name} not allowed by ACL` : `command ${name} not found`);
  }
  try {
    return Promise.resolve(handler(args));
  } catch (err) {
    return Promise.reject(err);
  }
}

function asHandler(handler: IpcHandler | unknown): IpcHandler {
  return typeof handler === "function" ? (handler as IpcHandler) : () => handler;
}

/** Installs a fresh fake `window.__VELTO_IPC__` and returns its controls. */
export function installFakeIpc(): FakeIpc {
  const commands = new Map<string, IpcHandler>();
  const operations = new Map<string, IpcHandler>();
  const listeners = new Map<string, Set<(payload: unknown) => void>>();

  const invoke = vi.fn((command: string, args: Record<string, unknown> = {}) =>
    answer(commands, command, args, "invoke"),
  );
  const op = vi.fn((operation: string, args: Record<string, unknown> = {}) =>
    answer(operations, operation, args, "op"),
  );

  const ipc: VeltoIpc = {
    invoke,
    op,
    listen(event, handler): Promise<UnlistenFn> {
      let set = listeners.get(event);
      if (!set) listeners.set(event, (set = new Set()));
      const own = (payload: unknown) => handler(payload);
      set.add(own);
      return Promise.resolve(() => {
        listeners.get(event)?.delete(own);
      });
    },
    dispatch(event, payload) {
      for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
    },
  };
  window.__VELTO_IPC__ = ipc;

  return {
    handle: (command, handler) => void commands.set(command, asHandler(handler)),
    fail: (command, failure) =>
      void commands.set(command, () => {
        throw failure;
      }),
    handleOp: (operation, handler) => void operations.set(operation, asHandler(handler)),
    failOp: (operation, failure) =>
      void operations.set(operation, () => {
        throw failure;
      }),
    emit: (event, payload) => ipc.dispatch!(event, payload),
    listenerCount: (event) => listeners.get(event)?.size ?? 0,
    invoke,
    op,
    calls: (command) => invoke.mock.calls.filter(([name]) => name === command).map(([, args]) => args ?? {}),
    uninstall: () => {
      delete window.__VELTO_IPC__;
    },
  };
}
