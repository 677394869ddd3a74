import { invoke, listen, type UnlistenFn } from "../lib/ipc";
import type { DownloadInfo } from "../lib/types";

// Thin wrappers over the download commands. A failure is rethrown as the
// command gave it (a plain text such as "NOT_FOUND"), not as an ApiError:
// these commands never speak for the service.

export const DOWNLOAD_PROGRESS_EVENT = "download://progress";

export function downloadStart(urlPath: string, savePath: string, filename: string): Promise<DownloadInfo> {
  return invoke<DownloadInfo>("download_start", { urlPath, savePath, filename });
}

export function downloadPause(id: string): Promise<DownloadInfo> {
  return invoke<DownloadInfo>("download_pause", { id });
}

export function downloadResume(id: string): Promise<DownloadInfo> {
  return invoke<DownloadInfo>("download_resume", { id });
}

export async function downloadCancel(id: string): Promise<void> {
  await invoke("download_cancel", { id });
}

export async function downloadDismiss(id: string): Promise<void> {
  await invoke("download_dismiss", { id });
}

export function downloadList(): Promise<DownloadInfo[]> {
  return invoke<DownloadInfo[]>("download_list", {});
}

/** Calls `callback` with every record the back end sends; resolves with the function that stops. */
export function onDownloadProgress(callback: (record: DownloadInfo) => void): Promise<UnlistenFn> {
  return listen<DownloadInfo>(DOWNLOAD_PROGRESS_EVENT, callback);
}
