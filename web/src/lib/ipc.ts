// The shell installs `window.__VELTO_IPC__` at document start in every page of
// the app's own origin; everything that talks to the native side goes through it.

export type UnlistenFn = () => void;

export interface VeltoIpc {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  op(operation: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<UnlistenFn>;
  dispatch?(event: string, payload: unknown): void;
}

declare global {
  interface Window {
    __VELTO_IPC__?: VeltoIpc;
  }
}

// Looked up on every call rather than captured at import time, so a test can
// install its double after this module was loaded.
function bridge(): VeltoIpc {
  const ipc = window.__VELTO_IPC__;
  if (!ipc) throw new Error("Velto IPC bridge is not available");
  return ipc;
}

/** Calls one of the program's commands; rejects with the command's failure text. */
export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return bridge().invoke(command, args) as Promise<T>;
  } catch (err) {
    return Promise.reject(err);
  }
}

/** Calls a built-in shell operation (checked against the permission table). */
export function op<T = unknown>(operation: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return bridge().op(operation, args) as Promise<T>;
  } catch (err) {
    return Promise.reject(err);
  }
}

/** Subscribes to a native event; resolves with the function that ends the subscription. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Promise<UnlistenFn> {
  try {
    return bridge().listen(event, handler as (payload: unknown) => void);
  } catch (err) {
    return Promise.reject(err);
  }
}
