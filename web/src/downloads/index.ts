export type { DownloadInfo, DownloadStatus } from "../lib/types";
export {
  DownloadsContext,
  useDownloads,
  useDownloadsActiveCount,
  type DownloadsContextValue,
} from "./DownloadsContext";
export { DownloadsPanel } from "./DownloadsPanel";
export { DownloadsProvider } from "./DownloadsProvider";
export { DOWNLOAD_STATUS_LABELS, formatBytes } from "./downloadTexts";
