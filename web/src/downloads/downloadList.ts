import type { DownloadInfo, DownloadStatus } from "../lib/types";

// The store's list operations, kept pure so that the order rules are tested
// without React. Newer downloads come first.

/** Running or paused: a partial file exists, so removing it cancels. */
export function isActiveStatus(status: DownloadStatus): boolean {
  return status === "DOWNLOADING" || status === "PAUSED";
}

export function countActive(list: readonly DownloadInfo[]): number {
  return list.reduce((count, record) => (isActiveStatus(record.status) ? count + 1 : count), 0);
}

/** The record replaces the one with its id in place, or goes to the front. */
export function putRecord(list: readonly DownloadInfo[], record: DownloadInfo): DownloadInfo[] {
  const index = list.findIndex((held) => held.id === record.id);
  if (index < 0) return [record, ...list];
  const next = list.slice();
  next[index] = record;
  return next;
}

/**
 * A started download at the front. Its first event can overtake the start's
 * answer (a task that fails or finishes at once); the listed record is then
 * the newer one and stays.
 */
export function putStarted(list: readonly DownloadInfo[], record: DownloadInfo): DownloadInfo[] {
  return list.some((held) => held.id === record.id) ? (list as DownloadInfo[]) : [record, ...list];
}

export function dropRecord(list: readonly DownloadInfo[], id: string): DownloadInfo[] {
  return list.filter((record) => record.id !== id);
}
