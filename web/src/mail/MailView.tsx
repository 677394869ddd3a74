import { BlockedSendersDialog } from "./BlockedSendersDialog";
import { ComposeDialog } from "./ComposeDialog";
import { MailReader } from "./MailReader";
import { MailSidebar } from "./MailSidebar";
import type { MailId } from "./mailTypes";
import { useMailbox } from "./useMailbox";

export interface MailViewProps {
  /** A received message to open, handed over when the user opened a mail notification. */
  focusMessageId?: MailId | null;
  /** Called as soon as the view has started opening `focusMessageId`. */
  onFocusHandled?: () => void;
}

const noop = () => {};

export function MailView({ focusMessageId = null, onFocusHandled = noop }: MailViewProps) {
  const mail = useMailbox(focusMessageId, onFocusHandled);

  return (
    <>
      <div className="view-toolbar fade-in-up">
        <h2>
          Velto Mail
          {mail.unreadCount > 0 && ` · ${mail.unreadCount} okunmamış`}
        </h2>
        <div className="mail-toolbar-actions">
          <button type="button" className="button-secondary button" onClick={() => void mail.openBlocked()}>
            Engellenenler
          </button>
          <button type="button" className="button" onClick={mail.openCompose}>
            Yeni Mail
          </button>
        </div>
      </div>
      {mail.error !== null && <p className="error-text">{mail.error}</p>}
      <div className="mail-shell">
        <MailSidebar mail={mail} />
        <MailReader mail={mail} />
      </div>
      {mail.blockedOpen && (
        <BlockedSendersDialog
          blocked={mail.blocked}
          onUnblock={(id) => void mail.unblock(id)}
          onClose={mail.closeBlocked}
        />
      )}
      {mail.composeOpen && <ComposeDialog onClose={mail.closeCompose} onSent={mail.onSent} />}
    </>
  );
}
