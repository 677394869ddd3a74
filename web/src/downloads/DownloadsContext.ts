import { createContext, useContext } from "react";
import type { DownloadInfo } from "../lib/types";

export interface DownloadsContextValue {
  /** Newest first; the records exactly as the back end sent them. */
  downloads: DownloadInfo[];
  /** Records that are downloading or paused. */
  activeCount: number;
  start: (urlPath: string, savePath: string, filename: string) => Promise<void>;
  pause: (id: string) => Promise<void>;
  resume: (id: string) => Promise<void>;
  /** Cancels a running or paused download (deleting its file), otherwise dismisses it. */
  remove: (id: string) => Promise<void>;
}

export const DownloadsContext = createContext<DownloadsContextValue | null>(null);

export function useDownloads(): DownloadsContextValue {
  const value = useContext(DownloadsContext);
  if (!value) throw new Error("useDownloads must be used within DownloadsProvider");
  return value;
}

// The frame shows only the number of running downloads; its own context keeps
// the frame from rendering again for every progress event.
export const DownloadsActiveCountContext = createContext<number | null>(null);

/** `activeCount` of the store, changing only when the number does. */
export function useDownloadsActiveCount(): number {
  const value = useContext(DownloadsActiveCountContext);
  if (value === null) throw new Error("useDownloads must be used within DownloadsProvider");
  return value;
}
