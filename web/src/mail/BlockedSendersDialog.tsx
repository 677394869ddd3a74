import { useRef } from "react";
import { useDialog } from "../components/useDialog";
import type { BlockedSender, MailId } from "./mailTypes";
import { Overlay } from "./Overlay";
import { asText } from "../lib/serviceText";

export interface BlockedSendersDialogProps {
  /** Null until the first answer. */
  blocked: BlockedSender[] | null;
  onUnblock: (id: MailId) => void;
  onClose: () => void;
}

export function BlockedSendersDialog({ blocked, onUnblock, onClose }: BlockedSendersDialogProps) {
  const cardRef = useRef<HTMLDivElement>(null);
  useDialog(cardRef, onClose, { modal: true });
  return (
    <Overlay onClose={onClose}>
      <div
        ref={cardRef}
        tabIndex={-1}
        className="compose-card glass-strong"
        role="dialog"
        aria-modal="true"
        aria-labelledby="blocked-title"
      >
        <h2 id="blocked-title" className="section-title">
          Engellenen Gönderenler
        </h2>
        {blocked === null ? (
          <p className="empty-state">Yükleniyor…</p>
        ) : blocked.length === 0 ? (
          <p className="empty-state">Engellenen kimse yok.</p>
        ) : (
          <div className="blocked-list">
            {blocked.map((sender) => (
              <div key={sender.id} className="linked-row">
                <span>{asText(sender.eveltoAddress)}</span>
                <button type="button" className="button-ghost" onClick={() => onUnblock(sender.id)}>
                  Engeli Kaldır
                </button>
              </div>
            ))}
          </div>
        )}
        <div className="compose-actions">
          <button type="button" className="button-secondary button" onClick={onClose}>
            Kapat
          </button>
        </div>
      </div>
    </Overlay>
  );
}
