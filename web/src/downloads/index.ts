// What the frame and the mail view take from the downloads module.
export { useDownloads, useDownloadsActiveCount } from "./DownloadsContext";
export { DownloadsPanel } from "./DownloadsPanel";
export { DownloadsProvider } from "./DownloadsProvider";
