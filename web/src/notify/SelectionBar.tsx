export interface SelectionBarProps {
  count: number;
  confirming: boolean;
  deleting: boolean;
  onAskConfirm: () => void;
  onCancel: () => void;
  onDelete: () => void;
}

/** The bulk delete, behind its own confirmation step. */
export function SelectionBar({ count, confirming, deleting, onAskConfirm, onCancel, onDelete }: SelectionBarProps) {
  return (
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
    </div>
  );
}
