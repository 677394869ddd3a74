import { listen, op } from "../lib/ipc";
import { relaunch } from "../lib/shell";

// The page side of the shell's signed-update service. The shell fetches,
// verifies and installs; the page only asks and listens.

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

/** Downloads, verifies and installs the offer; `onEvent` sees its progress. */
export async function downloadAndInstall(offer: UpdateOffer, onEvent: (event: UpdateEvent) => void): Promise<void> {
  // Listening first, so the download's first event cannot arrive unheard.
  const unlisten = await listen<UpdateEvent>(UPDATE_EVENT, onEvent);
  try {
    await op("updater:download_and_install", { version: offer.version });
  } finally {
    unlisten();
  }
}

/** Restarts the application through the shell's process-restart operation. */
export function relaunchApp(): Promise<void> {
  return relaunch();
}
