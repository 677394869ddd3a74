import { formatBytes, formatMailDate } from "./mailFormat";
import { hasFlags, type MailAttachment, type MailDetail } from "./mailTypes";
import type { Mailbox } from "./useMailbox";
import { displayFileName } from "../lib/fileNames";
import { asText, recordsWithIds } from "../lib/serviceText";

/** The reading pane: the open message with its actions and attachments. */
export function MailReader({ mail }: { mail: Mailbox }) {
  const message = mail.openMessage;
  if (message === null) {
    return (
      <div className="mail-detail glass">
        <div className="mail-empty-detail">Okumak için bir mesaj seç.</div>
      </div>
    );
  }

  // Its id is what a download asks for: an attachment without one offers nothing to save.
  const attachments = recordsWithIds<MailAttachment>(message.attachments);
  return (
    <div className="mail-detail glass">
      <div className="mail-detail-header">
        <div>
          <h3 className="mail-detail-subject">{asText(message.subject)}</h3>
          <div className="mail-detail-meta">
            {"from" in message ? `Gönderen: ${asText(message.from)}` : `Alıcı: ${asText(message.to)}`} ·{" "}
            {formatMailDate(message.sentAt)}
          </div>
        </div>
      </div>
      <MailActions mail={mail} message={message} />
      <div className="mail-detail-body">{asText(message.body)}</div>
      {attachments.length > 0 && (
        <div className="mail-attachments">
          <h4 className="section-title">Ekler</h4>
          {attachments.map((attachment) => (
            <div key={attachment.id} className="mail-attachment-row">
              <span>
                <bdi>{displayFileName(attachment.filename)}</bdi> · {formatBytes(attachment.sizeBytes)}
              </span>
              <button type="button" className="button-ghost" onClick={() => void mail.download(attachment)}>
                İndir
              </button>
            </div>
          ))}
        </div>
      )}
    </div>
  );
}

function MailActions({ mail, message }: { mail: Mailbox; message: MailDetail }) {
  const flagged = mail.folder !== "SENT" && hasFlags(message);
  const { folder } = mail;
  return (
    <div className="mail-detail-actions">
      {flagged && (
        <>
          <button type="button" className="button-secondary button" onClick={() => void mail.toggleFlag("isFavorite")}>
            {message.isFavorite ? "★ Favori" : "☆ Favori"}
          </button>
          <button type="button" className="button-secondary button" onClick={() => void mail.toggleFlag("isImportant")}>
            {message.isImportant ? "Önemli ✓" : "Önemli"}
          </button>
          {folder !== "TRASH" && (
            <button type="button" className="button-secondary button" onClick={() => void mail.move("TRASH")}>
              Çöpe Taşı
            </button>
          )}
          {folder !== "SPAM" && (
            <button type="button" className="button-secondary button" onClick={() => void mail.move("SPAM")}>
              Spam İşaretle
            </button>
          )}
          {folder !== "INBOX" && (
            <button type="button" className="button-secondary button" onClick={() => void mail.move("INBOX")}>
              Gelen Kutusuna Taşı
            </button>
          )}
        </>
      )}
      <button type="button" className="button-danger button" onClick={() => void mail.remove()}>
        Sil
      </button>
    </div>
  );
}
