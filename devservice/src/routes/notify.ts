import * as wire from "@velto/wire";
import type { FastifyRequest } from "fastify";
import { bodyOf, bodySchema } from "../http/body.js";
import { HttpError, sendJson, sendNoContent } from "../http/json.js";
import { sessionOf } from "../http/session.js";
import type { RoutePlugin } from "../service-context.js";
import { notificationView, type NotifyToken } from "../store/notify-records.js";
import { DELETE_MAX_IDS, MAX_PAGE_SIZE, PAGE_SIZE } from "../store/notify-state.js";
import type { Store } from "../store/store.js";
import { LIVE_PATH, liveRoutes, parseNotificationId } from "./notify-live.js";

/** The bearer token of a notification-service request, or a 401. */
function requireToken(request: FastifyRequest, store: Store): NotifyToken {
  const match = /^Bearer (\S+)$/.exec(request.headers.authorization ?? "");
  const check = store.notify.checkToken(match?.[1]);
  if (check.kind === "valid") return check.token;
  throw new HttpError(401, check.kind === "expired" ? "TOKEN_EXPIRED" : "UNAUTHORIZED");
}

function pathId(request: FastifyRequest<{ Params: { id: string } }>): number {
  const id = parseNotificationId(request.params.id);
  if (id === null) throw new HttpError(404, "NOTIFICATION_NOT_FOUND");
  return id;
}

function pageQuery(query: Record<string, string | undefined>): { limit: number; before: number | null } {
  const limit = query.limit === undefined ? PAGE_SIZE : Number(query.limit);
  if (!Number.isInteger(limit) || limit < 1) throw new HttpError(400, "INVALID_REQUEST", "limit geçersiz.");
  const cursor = query.cursor ?? "";
  const before = cursor === "" ? null : parseNotificationId(cursor);
  if (cursor !== "" && before === null) throw new HttpError(400, "INVALID_CURSOR");
  return { limit: Math.min(limit, MAX_PAGE_SIZE), before };
}

const missing = (key: string) => [key, () => new HttpError(400, "INVALID_REQUEST", `${key} gerekli.`)] as const;

/** POST /api/notify/token for signed-in devices: on the API, so it takes the session cookie. */
export const notifyTokenRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  app.post("/token", (request, reply) => {
    const { account, device } = sessionOf(request);
    if (!store.notify.enabled) throw new HttpError(503, "NOTIFY_DISABLED");
    const token = store.notify.issueToken(account.eveltoAddress, device.id);
    sendJson(reply, 200, {
      accessToken: token.value,
      expiresAt: token.expiresAtMs / 1000,
      wsUrl: app.origin().replace(/^http/, "ws") + LIVE_PATH,
      device: { installationId: store.notify.installationId(device.id), name: device.deviceName },
    } satisfies wire.NotifyTokenReply);
  });
};

/**
 * The notification service under /notify/v1: its REST side with the bearer
 * token from /api/notify/token, and the live socket. Every change is also told
 * to the account's live sockets as a "state" message.
 */
export const notifyRoutes: RoutePlugin = async (app) => {
  const { store, live } = app;
  await app.register(liveRoutes);

  app.get("/notifications/unread-count", (request, reply) => {
    const { accountAddress } = requireToken(request, store);
    sendJson(reply, 200, { unread_count: store.notify.unreadCount(accountAddress) });
  });

  // Newest first; the cursor is the last id of the previous page.
  app.get<{ Querystring: Record<string, string | undefined> }>("/notifications", (request, reply) => {
    const { accountAddress } = requireToken(request, store);
    const { limit, before } = pageQuery(request.query);
    const page = store.notify.page(accountAddress, limit, before);
    sendJson(reply, 200, { notifications: page.items.map(notificationView), next_cursor: page.nextCursor });
  });

  app.post("/notifications/read-all", (request, reply) => {
    const { accountAddress } = requireToken(request, store);
    if (store.notify.readAll(accountAddress).length > 0) live.state(accountAddress, { read_all: true });
    sendNoContent(reply);
  });

  // Answers the unread count after the delete; ids the account does not have are skipped.
  // The count is checked before the ids, and has its own code.
  app.post("/notifications/delete", bodySchema(wire.NotificationDeleteBody), (request, reply) => {
    const { accountAddress } = requireToken(request, store);
    const { ids } = bodyOf(request, wire.NotificationDeleteBody, [
      ["ids", () => new HttpError(400, "INVALID_REQUEST", "ids bir liste olmalı.")],
    ]);
    if (ids.length > DELETE_MAX_IDS) {
      throw new HttpError(400, "TOO_MANY_IDS", `Tek seferde en fazla ${DELETE_MAX_IDS} bildirim silinebilir.`);
    }
    const parsed = ids.map(parseNotificationId);
    if (parsed.some((id) => id === null)) throw new HttpError(400, "INVALID_REQUEST", "ids geçersiz.");
    const removed = store.notify.remove(accountAddress, parsed as number[]);
    if (removed.length > 0) live.state(accountAddress, { archived_ids: removed });
    sendJson(reply, 200, { unread_count: store.notify.unreadCount(accountAddress) });
  });

  // Opening counts as reading; the service keeps no other trace of it.
  for (const action of ["read", "open"] as const) {
    app.post<{ Params: { id: string } }>(`/notifications/:id/${action}`, (request, reply) => {
      const { accountAddress } = requireToken(request, store);
      const id = pathId(request);
      const wasUnread = store.notify.find(accountAddress, id)?.readAt === null;
      if (!store.notify.markRead(accountAddress, id)) throw new HttpError(404, "NOTIFICATION_NOT_FOUND");
      if (wasUnread) live.state(accountAddress, { read_ids: [id] });
      sendNoContent(reply);
    });
  }

  app.post<{ Params: { id: string } }>("/notifications/:id/archive", (request, reply) => {
    const { accountAddress } = requireToken(request, store);
    const id = pathId(request);
    const wasListed = store.notify.find(accountAddress, id)?.archivedAt === null;
    if (!store.notify.archive(accountAddress, id)) throw new HttpError(404, "NOTIFICATION_NOT_FOUND");
    if (wasListed) live.state(accountAddress, { archived_ids: [id] });
    sendNoContent(reply);
  });

  // The registration id is what the live connection's "auth" names as device_id.
  app.post("/devices/register", bodySchema(wire.NotifyDeviceBody), (request, reply) => {
    const { accountAddress } = requireToken(request, store);
    const body = bodyOf(request, wire.NotifyDeviceBody, [missing("installation_id"), missing("platform")]);
    const { installation_id: installationId, platform } = body;
    const name = typeof body.name === "string" && body.name.trim() !== "" ? body.name.trim() : "Bilinmeyen cihaz";
    const registration = store.notify.register(accountAddress, installationId, platform, name);
    sendJson(reply, 200, {
      id: registration.id,
      installation_id: registration.installationId,
      platform: registration.platform,
      name: registration.name,
    });
  });
};
