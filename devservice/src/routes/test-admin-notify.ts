import { bodyOf, bodySchema } from "../http/body.js";
import { HttpError, jsonObject, sendJson } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";
import type { Account } from "../store/auth-records.js";
import { notificationView, type NotificationFields } from "../store/notify-records.js";
import type { Store } from "../store/store.js";
import { parseNotificationId } from "./notify-live.js";
import {
  AccountBody,
  accountBody,
  invalid,
  MAX_ADD,
  NotifyAddBody,
  NotifyCloseBody,
  NotifyEnabledBody,
  NotifyHoldBody,
  NotifyRawBody,
  NotifySignalBody,
  NotifyStateBody,
} from "./test-admin-bodies.js";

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

/** Ids the schema let through, as numbers. */
const idsOf = (ids: (number | string)[] | undefined) => ids?.map((id) => parseNotificationId(id)!);
const notIds = (key: string) => [key, invalid(`${key} bir kimlik listesi olmalı.`)] as const;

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
  app.post("/notify/add", bodySchema(NotifyAddBody), (request, reply) => {
    const { body, account } = accountBody(store, request, NotifyAddBody, [
      ["count", invalid(`count 1 ile ${MAX_ADD} arasında bir tam sayı olmalı.`)],
      ["title", invalid("title metin olmalı.")],
    ]);
    const { count } = body;
    const title = body.title ?? null;
    const ids: number[] = [];
    for (let i = 0; i < count; i++) {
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
  app.post("/notify/raw", bodySchema(NotifyRawBody), (request, reply) => {
    const { body, account } = accountBody(store, request, NotifyRawBody, [["frame", invalid("frame metin olmalı.")]]);
    sendJson(reply, 200, { sockets: live.sendRaw(account.eveltoAddress, body.frame) });
  });

  app.post("/notify/signal", bodySchema(NotifySignalBody), (request, reply) => {
    const { body, account } = accountBody(store, request, NotifySignalBody, [["topic", invalid("topic gerekli.")]]);
    sendJson(reply, 200, { sockets: live.signal(account.eveltoAddress, body.topic) });
  });

  // Body: { address, read_ids?, archived_ids?, read_all? }: applied to the store, then sent
  // as "state" with the resulting unread count, as if another client had acted.
  app.post("/notify/state", bodySchema(NotifyStateBody), (request, reply) => {
    const { body, account } = accountBody(store, request, NotifyStateBody, [
      notIds("read_ids"),
      notIds("archived_ids"),
      ["read_all", invalid("read_all true ya da false olmalı.")],
    ]);
    const { eveltoAddress } = account;
    const readIds = idsOf(body.read_ids);
    const archivedIds = idsOf(body.archived_ids);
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

  app.post("/notify/close", bodySchema(NotifyCloseBody), (request, reply) => {
    const { body, account } = accountBody(store, request, NotifyCloseBody, [
      ["code", invalid("code 1000, 1001 ya da 3000–4999 olmalı.")],
      ["reason", invalid("reason metin olmalı.")],
    ]);
    sendJson(reply, 200, { closed: live.close(account.eveltoAddress, body.code, body.reason ?? "") });
  });

  app.post("/notify/expire-tokens", bodySchema(AccountBody), (request, reply) => {
    const { account } = accountBody(store, request, AccountBody);
    sendJson(reply, 200, live.expireTokens(account.eveltoAddress));
  });

  // Body: { handshake: "none" | "upgrade" | "auth" }: new live connections get no answer to
  // their upgrade request, or none to their "auth"; those caught stay stuck when it is lifted.
  app.post("/notify/hold", bodySchema(NotifyHoldBody), (request, reply) => {
    const { handshake } = bodyOf(request, NotifyHoldBody, [
      ["handshake", invalid("handshake none, upgrade ya da auth olmalı.")],
    ]);
    live.handshakeHold = handshake;
    sendJson(reply, 200, { handshake });
  });

  // Off makes POST /api/notify/token answer 503.
  app.post("/notify/enabled", bodySchema(NotifyEnabledBody), (request, reply) => {
    const { enabled } = bodyOf(request, NotifyEnabledBody, [["enabled", invalid("enabled true ya da false olmalı.")]]);
    store.notify.enabled = enabled;
    sendJson(reply, 200, { enabled });
  });
};
