/**
 * Most system notifications that one batch raises one by one. A backlog (the
 * sync after a long disconnection, thousands of items) would otherwise fill
 * the desktop for minutes; the rest of the batch is told in one summary.
 */
export const SYSTEM_NOTIFICATION_BATCH_LIMIT = 5;

export const summaryTitle = (count: number): string => `${count} yeni bildirim`;

export interface SystemNotice {
  title: string;
  body: string;
}

/**
 * Raises the first `SYSTEM_NOTIFICATION_BATCH_LIMIT` notices of a batch, in
 * order, and one "N yeni bildirim" for the N left over.
 */
export function announceBatch(notices: readonly SystemNotice[], show: (title: string, body: string) => void): void {
  const limit = Math.min(notices.length, SYSTEM_NOTIFICATION_BATCH_LIMIT);
  for (let i = 0; i < limit; i++) show(notices[i].title, notices[i].body);
  const rest = notices.length - limit;
  if (rest > 0) show(summaryTitle(rest), "");
}
