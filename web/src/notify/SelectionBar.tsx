import { createPortal } from "react-dom";

export interface SelectionBarProps {
  count: number;
  confirming: boolean;
  deleting: boolean;
  onAskConfirm: () => void;
  onCancel: () => void;
  onDelete: () => void;
}

/**
 * The bulk delete, behind its own confirmation step. The bar floats at the
 * window's bottom edge, so it is rendered into the body: inside the view, the
 * content box's held entrance transform would pin it to the foot of the list.
 */
export function SelectionBar({ count, confirming, deleting, onAskConfirm, onCancel, onDelete }: SelectionBarProps) {
  return createPortal(
    <div className="notif-selection-bar glass-strong">
      {confirming ? (
        <>
          <span>{count} bildirim kalıcı olarak silinsin mi?</span>
          <button type="button" className="button-secondary" disabled={deleting} onClick={onCancel}>
            Vazgeç
          </button>
          <button type="button" className="button button-danger" disabled={deleting} onClick={onDelete}>
            {deleting ? "Siliniyor…" : "Sil"}
          </button>
        </>
      ) : (
        <>
          <span>{count === 0 ? "Silmek istediğiniz bildirimleri seçin" : `${count} bildirim seçildi`}</span>
          <button type="button" className="button button-danger" disabled={count === 0} onClick={onAskConfirm}>
            Seçilenleri sil
          </button>
        </>
      )}
    </div>,
    document.body,
  );
}
