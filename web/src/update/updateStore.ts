import { useSyncExternalStore } from "react";
import { createListenerSet } from "../lib/listenerSet";
import { checkUpdate, downloadAndInstall, type UpdateEvent } from "../lib/shell";

// One update state per page, replaced as a whole on every change, with its
// subscribers; the banner and the settings card both read it.

export type UpdateState =
  | { kind: "idle" }
  | { kind: "checking" }
  | { kind: "up-to-date" }
  | { kind: "downloading"; version: string; percent: number | null }
  | { kind: "ready"; version: string }
  | { kind: "error"; message: string };

export type UpdateListener = (state: UpdateState) => void;

export const UPDATE_FIRST_CHECK_DELAY_MS = 10_000;
export const UPDATE_CHECK_INTERVAL_MS = 21_600_000;
export const UPDATE_RETRY_INTERVAL_MS = 1_800_000;
export const UPDATE_CHECK_TIMEOUT_MS = 30_000;

const CHECK_FAILED = "Güncelleme denetlenemedi: ";
const INSTALL_FAILED = "Güncelleme kurulamadı: ";

let state: UpdateState = { kind: "idle" };
const updateSubscribers = createListenerSet<UpdateState>();
let pendingCheck: Promise<void> | null = null;

export function getUpdateState(): UpdateState {
  return state;
}

export function setUpdateState(next: UpdateState): void {
  state = next;
  updateSubscribers.emit(next);
}

export function subscribeUpdateState(listener: UpdateListener): () => void {
  return updateSubscribers.add(listener);
}

/** The update state, re-rendering the component on every change. */
export function useUpdateState(): UpdateState {
  return useSyncExternalStore(subscribeUpdateState, getUpdateState);
}

/** The shell's failure text (it rejects with a plain string). */
function failureText(err: unknown): string {
  if (typeof err === "string") return err;
  if (err instanceof Error) return err.message;
  return String(err);
}

/** Runs one check, or joins the one running; never rejects. */
export function checkForUpdate(): Promise<void> {
  // An installed or installing update is not looked for again.
  if (state.kind === "ready" || state.kind === "downloading") return Promise.resolve();
  if (pendingCheck) return pendingCheck;
  const check = runCheck().finally(() => {
    pendingCheck = null;
  });
  pendingCheck = check;
  return check;
}

async function runCheck(): Promise<void> {
  setUpdateState({ kind: "checking" });
  let offer;
  try {
    offer = await checkUpdate(UPDATE_CHECK_TIMEOUT_MS);
  } catch (err) {
    setUpdateState({ kind: "error", message: CHECK_FAILED + failureText(err) });
    return;
  }
  if (!offer) {
    setUpdateState({ kind: "up-to-date" });
    return;
  }

  const { version } = offer;
  setUpdateState({ kind: "downloading", version, percent: null });
  let total: number | null = null;
  let received = 0;
  const onEvent = (event: UpdateEvent) => {
    if (event.event === "Started") {
      total = event.data?.contentLength ?? null;
    } else if (event.event === "Progress") {
      received += event.data.chunkLength;
      const percent = total ? Math.round((received / total) * 100) : null;
      setUpdateState({ kind: "downloading", version, percent });
    }
  };
  try {
    await downloadAndInstall(onEvent);
  } catch (err) {
    setUpdateState({ kind: "error", message: INSTALL_FAILED + failureText(err) });
    return;
  }
  setUpdateState({ kind: "ready", version });
}

/**
 * Checks 10 s after the start, then 6 h after each check ends, or 30 min
 * after one that ended in an error. Returns the function that stops it; a
 * check running then still completes but schedules nothing.
 */
export function startUpdateSchedule(): () => void {
  let stopped = false;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const arm = (delayMs: number) => {
    if (timer !== undefined) clearTimeout(timer);
    timer = setTimeout(() => void run(), delayMs);
  };
  const run = async () => {
    timer = undefined;
    await checkForUpdate();
    if (stopped) return;
    arm(getUpdateState().kind === "error" ? UPDATE_RETRY_INTERVAL_MS : UPDATE_CHECK_INTERVAL_MS);
  };

  arm(UPDATE_FIRST_CHECK_DELAY_MS);
  return () => {
    stopped = true;
    if (timer !== undefined) clearTimeout(timer);
    timer = undefined;
  };
}
