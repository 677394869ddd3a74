import { listen, op, type UnlistenFn } from "./ipc";

// Typed helpers over the shell's built-in operations that the pages use.

export interface WindowInfo {
  label: string;
}

export const WINDOW_DESTROYED_EVENT = "window://destroyed";
/** This page's own window was hidden or minimised (`shown: false`) or shown again. */
export const WINDOW_VISIBILITY_EVENT = "window://visibility";

/** Calls `callback` each time this page's window is hidden, minimised or shown again. */
export function onWindowVisibility(callback: (shown: boolean) => void): Promise<UnlistenFn> {
  return listen<{ shown?: unknown } | null>(WINDOW_VISIBILITY_EVENT, (payload) => {
    if (typeof payload?.shown === "boolean") callback(payload.shown);
  });
}

export function appVersion(): Promise<string> {
  return op<string>("app:version");
}

export function getAllWindows(): Promise<WindowInfo[]> {
  return op<WindowInfo[]>("window:list");
}

export async function findWindow(label: string): Promise<WindowInfo | null> {
  const windows = await getAllWindows();
  return windows.find((w) => w.label === label) ?? null;
}

/**
 * Calls `callback` once, when the window with `label` is destroyed, then ends
 * the subscription. Resolves with a function that cancels it early.
 */
export async function onceWindowDestroyed(label: string, callback: () => void): Promise<UnlistenFn> {
  let done = false;
  let unlisten: UnlistenFn | null = null;
  const stop = () => {
    done = true;
    if (unlisten) {
      const fn = unlisten;
      unlisten = null;
      fn();
    }
  };
  unlisten = await listen<{ label?: string } | null>(WINDOW_DESTROYED_EVENT, (payload) => {
    if (done || payload?.label !== label) return;
    stop();
    callback();
  });
  if (done) stop();
  return stop;
}

/** The colour ("#rrggbb") the shell paints behind this window's page: the theme's background. */
export function setBackdrop(color: string): Promise<void> {
  return op<void>("window:set_backdrop", { color });
}

/**
 * Centres this window's native buttons vertically on `center` (page pixels
 * from the top); `null` puts them back in their default place.
 */
export function placeWindowControls(center: number | null): Promise<void> {
  return op<void>("window:place_controls", { center });
}

/** Tells the shell this window's page has rendered its first screen, so the window may show. */
export function pageReady(): Promise<void> {
  return op<void>("window:page_ready");
}

export function openUrl(url: string): Promise<void> {
  return op<void>("opener:open_url", { url });
}

export function confirmDialog(message: string, title?: string): Promise<boolean> {
  return op<boolean>("dialog:confirm", title === undefined ? { message } : { message, title });
}

export interface OpenDialogOptions {
  multiple?: boolean;
  directory?: boolean;
  title?: string;
}

export function openDialog(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return op<string | string[] | null>("dialog:open", { ...options });
}

export interface SaveDialogOptions {
  defaultPath?: string;
  title?: string;
}

export function saveDialog(options: SaveDialogOptions = {}): Promise<string | null> {
  return op<string | null>("dialog:save", { ...options });
}

// The shell's signed-update service. The shell fetches, verifies and installs;
// the page only asks and listens.

/** An update the shell offers: a strictly newer version than the running one. */
export interface UpdateOffer {
  version: string;
}

/** What the shell reports while it downloads and installs an offer. */
export type UpdateEvent =
  | { event: "Started"; data?: { contentLength?: number | null } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished" };

/** Native event that carries the download's `UpdateEvent`s to the calling page. */
export const UPDATE_EVENT = "updater://download";

/** Resolves with the offer, or null when the running version is the newest. */
export async function checkUpdate(timeoutMs: number): Promise<UpdateOffer | null> {
  const offer = await op<UpdateOffer | null>("updater:check", { timeout: timeoutMs });
  return offer ?? null;
}

/** Downloads, verifies and installs the offer of the last check; `onEvent` sees its progress. */
export async function downloadAndInstall(onEvent: (event: UpdateEvent) => void): Promise<void> {
  // Listening first, so the download's first event cannot arrive unheard.
  const unlisten = await listen<UpdateEvent>(UPDATE_EVENT, onEvent);
  try {
    await op("updater:download_and_install");
  } finally {
    unlisten();
  }
}
