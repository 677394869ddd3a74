import type { MailFolder, MailId, ReceivedFolder } from "./mailTypes";

export const UNREAD_COUNT_PATH = "/mail/inbox/unread-count";
export const BLOCKED_PATH = "/mail/blocked";

/** Received folders take a form-encoded query (a space is "+"). */
export function receivedListPath(folder: ReceivedFolder, search: string, favoritesOnly: boolean): string {
  const query = new URLSearchParams({ folder });
  const q = search.trim();
  if (q !== "") query.append("q", q);
  if (favoritesOnly) query.append("favorites", "true");
  return `/mail/inbox?${query.toString()}`;
}

/** The sent list takes the search percent-encoded (a space is "%20") and no favourites filter. */
export function sentListPath(search: string): string {
  const q = search.trim();
  return q === "" ? "/mail/sent" : `/mail/sent?q=${encodeURIComponent(q)}`;
}

export function listPath(folder: MailFolder, search: string, favoritesOnly: boolean): string {
  return folder === "SENT" ? sentListPath(search) : receivedListPath(folder, search, favoritesOnly);
}

/** A message's own path: opening, flags, moves and deletion. */
export function messagePath(folder: MailFolder, id: MailId): string {
  return folder === "SENT" ? `/mail/sent/${id}` : `/mail/inbox/${id}`;
}

export const emptyFolderPath = (folder: ReceivedFolder): string => `/mail/inbox/empty/${folder}`;
export const unblockPath = (id: MailId): string => `/mail/blocked/${id}`;
export const attachmentPath = (id: MailId): string => `/mail/attachments/${id}`;
