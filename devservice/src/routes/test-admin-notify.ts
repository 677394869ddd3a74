import { HttpError, jsonObject, sendJson } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";
import type { Account } from "../store/auth-records.js";
import { notificationView, type NotificationFields } from "../store/notify-records.js";
import type { Store } from "../store/store.js";
import { parseNotificationId } from "./notify-live.js";

/**
 * Remote control of the notification service for end-to-end tests (mounted
 * with --test-admin only): push notifications, signals and state changes to
 * an account's live sockets, close them with a chosen code, expire tokens,
 * switch notifications off and on. A reset undoes all of it.
 */

function accountOf(store: Store, body: Record<string, unknown>): Account {
  if (typeof body.address !== "string") throw new HttpError(400, "INVALID_REQUEST", "address gerekli.");
  const account = store.auth.account(body.address);
  if (!account) throw new HttpError(404, "ACCOUNT_NOT_FOUND");
  return account;
}

function optionalIds(body: Record<string, unknown>, key: string): number[] | undefined {
  const value = body[key];
  if (value === undefined) return undefined;
  const ids = Array.isArray(value) ? value.map(parseNotificationId) : [null];
  if (ids.some((id) => id === null)) throw new HttpError(400, "INVALID_REQUEST", `${key} bir kimlik listesi olmalı.`);
  return ids as number[];
}

function text(body: Record<string, unknown>, key: string, fallback: string): string;
function text(body: Record<string, unknown>, key: string, fallback: string | null): string | null;
function text(body: Record<string, unknown>, key: string, fallback: string | null): string | null {
  const value = body[key];
  if (value === undefined) return fallback;
  if (typeof value !== "string" && !(value === null && fallback === null)) {
    throw new HttpError(400, "INVALID_REQUEST", `${key} metin olmalı.`);
  }
  return value as string | null;
}

/** The account's next demo notification, which the members a request leaves out come from. */
function nextDemo(store: Store, account: Account): NotificationFields {
  return (
    store.demoNotifications.get(account.eveltoAddress)?.next() ?? {
      title: "Test bildirimi",
      body: "Test denetiminden gönderildi.",
      category: "general",
      applicationId: "velto_id",
      resourceType: null,
      resourceId: null,
      eventType: "velto_id.test",
    }
  );
}

/** Most notifications one request may add without pushing them. */
const MAX_ADD = 10000;

/** The close codes a server may send: normal, going away, and the application range. */
function isSendableCloseCode(code: unknown): code is number {
  return (
    Number.isInteger(code) && (code === 1000 || code === 1001 || ((code as number) >= 3000 && (code as number) <= 4999))
  );
}

export const testAdminNotifyRoutes: RoutePlugin = async (app) => {
  const { store, live } = app;
  app.get("/notify/live", (_request, reply) => sendJson(reply, 200, live.list()));

  // Body: { address, and optionally the notification's snake_case members and read }.
  // Members left out come from the account's next demo notification.
  app.post("/notify/push", (request, reply) => {
    const body = jsonObject(request);
    const account = accountOf(store, body);
    const demo = nextDemo(store, account);
    const fields: NotificationFields = {
      title: text(body, "title", demo.title),
      body: text(body, "body", demo.body),
      category: text(body, "category", demo.category),
      applicationId: text(body, "application_id", demo.applicationId),
      resourceType: text(body, "resource_type", demo.resourceType),
      resourceId: text(body, "resource_id", demo.resourceId),
      eventType: text(body, "event_type", demo.eventType),
    };
    const record = store.notify.add(account.eveltoAddress, fields);
    if (body.read === true) record.readAt = record.createdAt;
    sendJson(reply, 200, { notification: notificationView(record), sockets: live.deliver(record) });
  });

  // Body: { address, count, title? }: the account's next `count` demo notifications, unread,
  // pushed to nobody; a live client gets them with the "sync" of its next connection. With
  // `title`, they are titled "<title> 1" … "<title> <count>", oldest first.
  app.post("/notify/add", (request, reply) => {
    const body = jsonObject(request);
    const account = accountOf(store, body);
    const { count } = body;
    if (!Number.isInteger(count) || (count as number) < 1 || (count as number) > MAX_ADD) {
      throw new HttpError(400, "INVALID_REQUEST", `count 1 ile ${MAX_ADD} arasında bir tam sayı olmalı.`);
    }
    const title = text(body, "title", null);
    const ids: number[] = [];
    for (let i = 0; i < (count as number); i++) {
      const fields = nextDemo(store, account);
      if (title !== null) fields.title = `${title} ${i + 1}`;
      ids.push(store.notify.add(account.eveltoAddress, fields).id);
    }
    sendJson(reply, 200, {
      first_id: ids[0],
      last_id: ids[ids.length - 1],
      unread_count: store.notify.unreadCount(account.eveltoAddress),
    });
  });

  // Body: { address, frame }: `frame` goes out as one text frame exactly as given, JSON or not.
  app.post("/notify/raw", (request, reply) => {
    const body = jsonObject(request);
    const account = accountOf(store, body);
    if (typeof body.frame !== "string") throw new HttpError(400, "INVALID_REQUEST", "frame metin olmalı.");
    sendJson(reply, 200, { sockets: live.sendRaw(account.eveltoAddress, body.frame) });
  });

  app.post("/notify/signal", (request, reply) => {
    const body = jsonObject(request);
    const account = accountOf(store, body);
    if (typeof body.topic !== "string") throw new HttpError(400, "INVALID_REQUEST", "topic gerekli.");
    sendJson(reply, 200, { sockets: live.signal(account.eveltoAddress, body.topic) });
  });

  // Body: { address, read_ids?, archived_ids?, read_all? }: applied to the store, then sent
  // as "state" with the resulting unread count, as if another client had acted.
  app.post("/notify/state", (request, reply) => {
    const body = jsonObject(request);
    const { eveltoAddress } = accountOf(store, body);
    const readIds = optionalIds(body, "read_ids");
    const archivedIds = optionalIds(body, "archived_ids");
    if (body.read_all !== undefined && typeof body.read_all !== "boolean") {
      throw new HttpError(400, "INVALID_REQUEST", "read_all true ya da false olmalı.");
    }
    for (const id of readIds ?? []) store.notify.markRead(eveltoAddress, id);
    for (const id of archivedIds ?? []) store.notify.archive(eveltoAddress, id);
    if (body.read_all === true) store.notify.readAll(eveltoAddress);
    const sockets = live.state(eveltoAddress, {
      ...(readIds && { read_ids: readIds }),
      ...(archivedIds && { archived_ids: archivedIds }),
      ...(body.read_all !== undefined && { read_all: body.read_all }),
    });
    sendJson(reply, 200, { unread_count: store.notify.unreadCount(eveltoAddress), sockets });
  });

  // Body: { address, code, reason? }.
  app.post("/notify/close", (request, reply) => {
    const body = jsonObject(request);
    const account = accountOf(store, body);
    if (!isSendableCloseCode(body.code))
      throw new HttpError(400, "INVALID_REQUEST", "code 1000, 1001 ya da 3000–4999 olmalı.");
    sendJson(reply, 200, { closed: live.close(account.eveltoAddress, body.code, text(body, "reason", "")) });
  });

  app.post("/notify/expire-tokens", (request, reply) => {
    const account = accountOf(store, jsonObject(request));
    sendJson(reply, 200, live.expireTokens(account.eveltoAddress));
  });

  // Body: { enabled }: off makes POST /api/notify/token answer 503.
  app.post("/notify/enabled", (request, reply) => {
    const { enabled } = jsonObject(request);
    if (typeof enabled !== "boolean") throw new HttpError(400, "INVALID_REQUEST", "enabled true ya da false olmalı.");
    store.notify.enabled = enabled;
    sendJson(reply, 200, { enabled });
  });
};
