import { useRef, type MouseEvent } from "react";
import { useDialog } from "../components/useDialog";
import { displayFileName } from "../lib/fileNames";
import type { DownloadInfo } from "../lib/types";
import { useDownloads } from "./DownloadsContext";
import { DOWNLOAD_STATUS_LABELS, formatBytes } from "./downloadTexts";

const BADGE_STATE: Partial<Record<DownloadInfo["status"], string>> = { COMPLETED: "success", FAILED: "danger" };

/** Width of the progress fill in percent, or null when the length is unknown. */
export function progressPercent(record: DownloadInfo): number | null {
  if (record.total_bytes === null || record.total_bytes === 0) return null;
  return Math.min(100, (record.downloaded_bytes / record.total_bytes) * 100);
}

/** One size, never broken between its number and its unit. */
function ByteCount({ bytes }: { bytes: number }) {
  return <span className="download-size">{formatBytes(bytes)}</span>;
}

/** The downloads overlay; a press beside the panel closes it. */
export function DownloadsPanel({ onClose }: { onClose: () => void }) {
  const { downloads } = useDownloads();
  const panelRef = useRef<HTMLElement>(null);
  useDialog(panelRef, onClose, { modal: true });

  const onOverlayPress = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onClose();
  };

  return (
    <div className="downloads-overlay" onMouseDown={onOverlayPress}>
      <section
        ref={panelRef}
        tabIndex={-1}
        className="downloads-panel glass-strong"
        role="dialog"
        aria-modal="true"
        aria-labelledby="downloads-title"
      >
        <div className="view-toolbar">
          <h2 id="downloads-title" className="section-title">
            İndirilenler
          </h2>
          <button type="button" className="button-ghost" onClick={onClose}>
            Kapat
          </button>
        </div>
        {downloads.length === 0 ? (
          <p className="empty-state">Henüz bir indirme yok.</p>
        ) : (
          downloads.map((record) => <DownloadRow key={record.id} record={record} />)
        )}
      </section>
    </div>
  );
}

function DownloadRow({ record }: { record: DownloadInfo }) {
  const { pause, resume, remove } = useDownloads();
  const { id, status } = record;
  const showsBar = status === "DOWNLOADING" || status === "PAUSED";
  const percent = progressPercent(record);
  // The panel shows nothing for a failed action: the row simply stays as it was.
  const act = (action: (id: string) => Promise<void>) => () => void action(id).catch(() => undefined);

  return (
    <div className="download-row card">
      <div className="download-row-top">
        {/* Isolated: the direction of a name never reorders the badge beside it. */}
        <span className="download-filename" dir="auto" title={displayFileName(record.filename)}>
          {displayFileName(record.filename)}
        </span>
        <span className={`badge ${BADGE_STATE[status] ?? "muted"}`}>{DOWNLOAD_STATUS_LABELS[status]}</span>
      </div>
      {showsBar && (
        <div className="download-bar-track">
          {percent === null ? (
            // A paused download of unknown length holds still: nothing is moving.
            <div
              className={
                status === "PAUSED" ? "download-bar-fill indeterminate paused" : "download-bar-fill indeterminate"
              }
            />
          ) : (
            <div className="download-bar-fill" style={{ width: `${percent}%` }} />
          )}
        </div>
      )}
      <div className="download-row-bottom">
        <span className="download-meta">
          <ByteCount bytes={record.downloaded_bytes} />
          {record.total_bytes !== null && record.total_bytes !== 0 && (
            <>
              {" / "}
              <ByteCount bytes={record.total_bytes} />
            </>
          )}
          {record.error ? ` · ${record.error}` : null}
        </span>
        <div className="download-actions">
          {status === "DOWNLOADING" && (
            <button type="button" className="button-ghost" onClick={act(pause)}>
              Durdur
            </button>
          )}
          {(status === "PAUSED" || status === "FAILED") && (
            <button type="button" className="button-ghost" onClick={act(resume)}>
              Devam Ettir
            </button>
          )}
          <button type="button" className="button-ghost" onClick={act(remove)}>
            Kaldır
          </button>
        </div>
      </div>
    </div>
  );
}
