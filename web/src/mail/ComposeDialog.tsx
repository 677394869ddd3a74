import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { useDialog } from "../components/useDialog";
import { mailSend } from "../lib/bridge";
import { openDialog } from "../lib/shell";
import type { MailSendResult } from "../lib/types";
import { errorText } from "../lib/errorText";
import { COMPOSE_FAILED, COMPOSE_REQUIRED, notFoundText } from "./mailTexts";
import { Overlay } from "./Overlay";
import { splitRecipients } from "./recipients";

export interface ComposeDialogProps {
  onClose: () => void;
  /** Called after a successful send, before `onClose`; also when the form was closed meanwhile. */
  onSent: () => void;
}

const fileName = (path: string): string => path.slice(path.lastIndexOf("/") + 1);

/** Only "Gönder" sends: Enter in a one-line field would submit the form at once, half written. */
const keepEnterFromSending = (event: KeyboardEvent<HTMLInputElement>) => {
  if (event.key === "Enter" && !event.nativeEvent.isComposing) event.preventDefault();
};

const isSendResult = (reply: unknown): reply is MailSendResult =>
  typeof reply === "object" &&
  reply !== null &&
  Array.isArray((reply as MailSendResult).notFound) &&
  Array.isArray((reply as MailSendResult).messageIds);

export function ComposeDialog({ onClose, onSent }: ComposeDialogProps) {
  const [to, setTo] = useState("");
  const [subject, setSubject] = useState("");
  const [body, setBody] = useState("");
  const [attachments, setAttachments] = useState<string[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  // A send outlives a form closed meanwhile; by then another form may be open,
  // which is not this one's to close.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  const formRef = useRef<HTMLFormElement>(null);
  // A key pressed by habit must not throw a mail away: Escape closes only an
  // untouched form (and, like "Vazgeç", waits while a send is under way). What
  // was written is given up only by "Vazgeç" or the dimmed area around the card.
  const holdsInput = to !== "" || subject !== "" || body !== "" || attachments.length > 0;
  useDialog(
    formRef,
    () => {
      if (!sending && !holdsInput) onClose();
    },
    { modal: true },
  );

  const addFiles = async () => {
    let picked: string | string[] | null;
    try {
      picked = await openDialog({ multiple: true });
    } catch {
      return;
    }
    if (picked === null || picked === undefined) return;
    const paths = Array.isArray(picked) ? picked : [picked];
    setAttachments((current) => [...current, ...paths]);
  };

  const removeFile = (index: number) => setAttachments((current) => current.filter((_, i) => i !== index));

  const send = async (event: FormEvent) => {
    event.preventDefault();
    if (sending) return;
    const recipients = splitRecipients(to);
    const trimmedSubject = subject.trim();
    const trimmedBody = body.trim();
    if (recipients.length === 0 || trimmedSubject === "" || trimmedBody === "") {
      setError(COMPOSE_REQUIRED);
      return;
    }
    setSending(true);
    setError(null);
    try {
      const reply = await mailSend({
        toEveltoAddresses: recipients,
        subject: trimmedSubject,
        body: trimmedBody,
        attachmentPaths: attachments,
      });
      if (!isSendResult(reply)) {
        setError(COMPOSE_FAILED);
      } else if (reply.notFound.length > 0 && reply.messageIds.length === 0) {
        // Nothing was stored: the form stays as typed so the addresses can be fixed.
        setError(notFoundText(reply.notFound));
      } else {
        onSent();
        if (mounted.current) onClose();
      }
    } catch (err) {
      setError(errorText(err, COMPOSE_FAILED));
    } finally {
      setSending(false);
    }
  };

  return (
    <Overlay onClose={onClose}>
      <form
        ref={formRef}
        tabIndex={-1}
        className="compose-card glass-strong"
        role="dialog"
        aria-modal="true"
        aria-labelledby="compose-title"
        onSubmit={(event) => void send(event)}
      >
        <h2 id="compose-title" className="section-title">
          Yeni Mail
        </h2>
        <div className="field">
          <label htmlFor="mail-to">Kime (E-Velto adresleri, virgülle ayır)</label>
          <input
            id="mail-to"
            type="text"
            autoFocus
            placeholder="ornek@velto.example"
            value={to}
            onChange={(e) => setTo(e.target.value)}
            onKeyDown={keepEnterFromSending}
          />
        </div>
        <div className="field">
          <label htmlFor="mail-subject">Konu</label>
          <input
            id="mail-subject"
            type="text"
            value={subject}
            onChange={(e) => setSubject(e.target.value)}
            onKeyDown={keepEnterFromSending}
          />
        </div>
        <div className="field">
          <label htmlFor="mail-body">Mesaj</label>
          <textarea id="mail-body" rows={8} value={body} onChange={(e) => setBody(e.target.value)} />
        </div>
        <div className="field">
          <label id="mail-attachments-label">Ekler</label>
          <div className="compose-attachments" role="group" aria-labelledby="mail-attachments-label">
            {attachments.map((path, index) => (
              <span key={`${index}:${path}`} className="compose-attachment-chip">
                {fileName(path)}
                <button type="button" className="button-ghost" onClick={() => removeFile(index)}>
                  ✕
                </button>
              </span>
            ))}
            <button type="button" className="button-secondary button" onClick={() => void addFiles()}>
              Dosya Ekle
            </button>
          </div>
        </div>
        {error !== null && <p className="error-text">{error}</p>}
        <div className="compose-actions">
          <button type="button" className="button-ghost" disabled={sending} onClick={onClose}>
            Vazgeç
          </button>
          <button type="submit" className="button" disabled={sending}>
            {sending ? "Gönderiliyor…" : "Gönder"}
          </button>
        </div>
      </form>
    </Overlay>
  );
}
