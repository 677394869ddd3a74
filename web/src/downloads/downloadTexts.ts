import type { DownloadInfo, DownloadStatus } from "../lib/types";

export const DOWNLOAD_STATUS_LABELS: Record<DownloadStatus, string> = {
  DOWNLOADING: "İndiriliyor",
  PAUSED: "Duraklatıldı",
  COMPLETED: "Tamamlandı",
  CANCELLED: "İptal edildi",
  FAILED: "Başarısız",
};

const KIB = 1024;
const MIB = 1024 * 1024;

/** Bytes as "512 B", "1.5 KB" or "5120.0 MB" (no larger unit). */
export function formatBytes(bytes: number): string {
  if (bytes < KIB) return `${bytes} B`;
  if (bytes < MIB) return `${(bytes / KIB).toFixed(1)} KB`;
  return `${(bytes / MIB).toFixed(1)} MB`;
}

/** The system notification that a record's end deserves, or null for other statuses. */
export function endAnnouncement(record: DownloadInfo): { title: string; body: string } | null {
  if (record.status === "COMPLETED") return { title: "İndirme tamamlandı", body: record.filename };
  if (record.status === "FAILED") {
    const body = record.error ? `${record.filename}: ${record.error}` : record.filename;
    return { title: "İndirme başarısız", body };
  }
  return null;
}
