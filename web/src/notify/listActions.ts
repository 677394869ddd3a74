import type { NotificationId, NotificationItem } from "../lib/types";
import { DELETE_BATCH_SIZE, inBatches } from "./batches";
import type { ClientView } from "./clientView";
import { idKey } from "./ids";
import { readPage, readUnreadCount } from "./incoming";
import type { KnownIds } from "./knownIds";
import { markRead as markReadIn, mergeNotifications, nowTimestamp, withoutKeys } from "./items";
import type { RestClient } from "./restClient";

export const PAGE_SIZE = 30;
const FIRST_PAGE_PATH = `/v1/notifications?limit=${PAGE_SIZE}`;

// Each action makes its service call first; the local change follows only
// when the call succeeded. Changes other than `reload` apply to the latest
// list, so changes made while an action waits survive it.

export function createListActions(view: ClientView, rest: RestClient, known: KnownIds) {
  const { requestWithToken, refreshUnread } = rest;
  /** Mirror of the rendered cursor, for `loadMore`. */
  let nextCursor: string | null = null;

  function setNextCursor(cursor: string | null) {
    nextCursor = cursor;
    view.setNextCursor(cursor);
  }

  function markReadLocally(id: NotificationId) {
    const key = idKey(id);
    const timestamp = nowTimestamp();
    view.setItems((items) => markReadIn(items, (item) => idKey(item.id) === key, timestamp));
  }

  /** The first page replaces the list; its ids count as known from now on. */
  async function reload(): Promise<void> {
    const page = readPage(await requestWithToken("GET", FIRST_PAGE_PATH));
    if (page) {
      for (const item of page.items) known.add(item.id);
      view.setItems(() => mergeNotifications([], page.items));
      setNextCursor(page.nextCursor);
      const newest = page.items[0];
      if (newest) known.raiseHighest(newest.id);
    }
    await refreshUnread();
  }

  async function loadMore(): Promise<void> {
    const cursor = nextCursor;
    if (cursor === null) return;
    const page = readPage(await requestWithToken("GET", `${FIRST_PAGE_PATH}&cursor=${encodeURIComponent(cursor)}`));
    if (!page) return;
    view.setItems((items) => mergeNotifications(items, page.items));
    setNextCursor(page.nextCursor);
  }

  // Ids stand in the path unescaped, as the service hands them out.
  async function markRead(id: NotificationId): Promise<void> {
    await requestWithToken("POST", `/v1/notifications/${id}/read`);
    markReadLocally(id);
    await refreshUnread();
  }

  async function readAll(): Promise<void> {
    await requestWithToken("POST", "/v1/notifications/read-all");
    const timestamp = nowTimestamp();
    view.setItems((items) => markReadIn(items, () => true, timestamp));
    view.setUnread(0);
  }

  async function archive(id: NotificationId): Promise<void> {
    await requestWithToken("POST", `/v1/notifications/${id}/archive`);
    view.setItems((items) => withoutKeys(items, new Set([idKey(id)])));
    await refreshUnread();
  }

  async function open(item: NotificationItem): Promise<void> {
    await requestWithToken("POST", `/v1/notifications/${item.id}/open`);
    markReadLocally(item.id);
    await refreshUnread();
  }

  /**
   * Deletes in slices of 100, in order. A failed slice ends the operation with
   * its failure; the slices before it stay deleted and leave the list.
   * Resolves with the ids that were not deleted (none, once every slice passed).
   */
  async function remove(ids: readonly NotificationId[]): Promise<NotificationId[]> {
    const deleted = new Set<string>();
    try {
      for (const slice of inBatches(ids, DELETE_BATCH_SIZE)) {
        const reply = await requestWithToken("POST", "/v1/notifications/delete", { ids: slice });
        for (const id of slice) deleted.add(idKey(id));
        const unread = readUnreadCount(reply);
        if (unread !== null) view.setUnread(unread);
      }
    } finally {
      if (deleted.size > 0) view.setItems((items) => withoutKeys(items, deleted));
    }
    return ids.filter((id) => !deleted.has(idKey(id)));
  }

  return { reload, loadMore, markRead, readAll, archive, open, remove };
}
