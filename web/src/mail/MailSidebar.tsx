import { MailList } from "./MailList";
import { MAIL_FOLDER_LABELS, MAIL_FOLDERS } from "./mailTypes";
import type { Mailbox } from "./useMailbox";

export function MailSidebar({ mail }: { mail: Mailbox }) {
  const { folder, list, selectedId, unreadCount } = mail;
  const received = folder !== "SENT";

  return (
    <div className="mail-sidebar glass">
      <input
        type="text"
        placeholder="Ara…"
        value={mail.search}
        onChange={(event) => mail.setSearch(event.target.value)}
      />
      <div className="mail-folder-tabs">
        {MAIL_FOLDERS.map((key) => (
          <button
            key={key}
            type="button"
            className={key === folder ? "mail-folder-tab active" : "mail-folder-tab"}
            aria-pressed={key === folder}
            onClick={() => mail.chooseFolder(key)}
          >
            <span>{MAIL_FOLDER_LABELS[key]}</span>
            {key === "INBOX" && unreadCount > 0 && <span className="badge">{unreadCount}</span>}
          </button>
        ))}
      </div>
      {received && (
        <label className="mail-favorites-toggle">
          <input
            type="checkbox"
            checked={mail.favoritesOnly}
            onChange={(event) => mail.setFavoritesOnly(event.target.checked)}
          />
          Sadece favoriler
        </label>
      )}
      <MailList items={list} selectedId={selectedId} onOpen={(id) => void mail.open(id)} />
      {received && list !== null && list.length > 0 && (
        <button type="button" className="button-ghost" onClick={() => void mail.emptyFolder()}>
          Klasörü Boşalt
        </button>
      )}
    </div>
  );
}
