import * as wire from "@velto/wire";
import type { FastifyReply } from "fastify";
import { bodyOf, bodySchema, type MemberFaults } from "../http/body.js";
import { HttpError, sendJson, sendNoContent } from "../http/json.js";
import { sessionOf } from "../http/session.js";
import type { RoutePlugin } from "../service-context.js";
import { AttachmentFolder, openAttachmentBody } from "../store/mail-attachments.js";
import {
  isReceivedFolder,
  receivedDetail,
  receivedListItem,
  sentDetail,
  sentListItem,
  type StoredAttachment,
} from "../store/mail-records.js";
import type { ReceivedChange } from "../store/mail-state.js";
import { mailSendRoute } from "./mail-send.js";

type IdParams = { Params: { id: string } };
type ListQuery = { Querystring: Record<string, string | string[] | undefined> };

/** A query value given at most once; a repeated one is a 400. */
function queryValue(query: ListQuery["Querystring"], key: string): string | undefined {
  const value = query[key];
  if (Array.isArray(value)) throw new HttpError(400, "INVALID_REQUEST", `${key} bir kez verilmeli.`);
  return value;
}

/** The search text as the list requests send it; blank means no search. */
function searchText(query: ListQuery["Querystring"]): string | undefined {
  const q = queryValue(query, "q")?.trim();
  return q ? q : undefined;
}

const messageNotFound = () => new HttpError(404, "MESSAGE_NOT_FOUND");

/** A Content-Disposition that keeps a non-ASCII file name (RFC 6266) and gives plain clients a readable fallback. */
export function contentDisposition(filename: string): string {
  const fallback = filename.replace(/[^\x20-\x7e]|["\\]/g, "_");
  return `attachment; filename="${fallback}"; filename*=UTF-8''${encodeURIComponent(filename)}`;
}

/** Streams an attachment's bytes with their length and type; a file that is gone is a 404. */
export async function sendAttachment(
  reply: FastifyReply,
  attachment: StoredAttachment | undefined,
): Promise<FastifyReply> {
  const stream = attachment && (await openAttachmentBody(attachment.body, attachment.sizeBytes));
  if (!attachment || !stream) throw new HttpError(404, "ATTACHMENT_NOT_FOUND", "Ek bulunamadı.");
  return reply
    .code(200)
    .header("content-type", attachment.contentType)
    .header("content-length", String(attachment.sizeBytes))
    .header("content-disposition", contentDisposition(attachment.filename))
    .header("cache-control", "no-store")
    .send(stream);
}

const folderUnknown = () => new HttpError(400, "INVALID_REQUEST", "folder INBOX, SPAM ya da TRASH olmalı.");
const notBoolean = (key: string) =>
  [key, () => new HttpError(400, "INVALID_REQUEST", `${key} true ya da false olmalı.`)] as const;
const CHANGE_FAULTS: MemberFaults = [["folder", folderUnknown], notBoolean("isFavorite"), notBoolean("isImportant")];

/** The change a PATCH body asks for; one member of it at least (a rule across members, so the route's own). */
function receivedChange(body: wire.ReceivedChangeBody): ReceivedChange {
  const change: ReceivedChange = {};
  if (body.folder !== undefined) change.folder = body.folder;
  if (body.isFavorite !== undefined) change.isFavorite = body.isFavorite;
  if (body.isImportant !== undefined) change.isImportant = body.isImportant;
  if (Object.keys(change).length === 0)
    throw new HttpError(400, "INVALID_REQUEST", "folder, isFavorite ya da isImportant gerekli.");
  return change;
}

/**
 * Velto Mail: received folders INBOX, SPAM and TRASH under /api/mail/inbox,
 * sent mail under /api/mail/sent, blocked senders, attachment downloads and
 * sending (mail-send.ts). Every path needs a session; ids of other accounts are unknown.
 */
export const mailRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  const files = new AttachmentFolder(app.dataDir);
  // The stored files belong to messages a reset forgets.
  store.events.on("reset", () => void files.clear());
  app.addHook("onClose", async () => {
    await files.clear();
  });

  app.get("/inbox/unread-count", (request, reply) => {
    const { account } = sessionOf(request);
    sendJson(reply, 200, { count: store.mail.readUnreadCount(account.eveltoAddress) });
  });

  app.get<ListQuery>("/inbox", (request, reply) => {
    const { account } = sessionOf(request);
    const folder = queryValue(request.query, "folder") ?? "INBOX";
    if (!isReceivedFolder(folder)) throw folderUnknown();
    const list = store.mail.list(account.eveltoAddress, folder, {
      q: searchText(request.query),
      favoritesOnly: queryValue(request.query, "favorites") === "true",
    });
    sendJson(reply, 200, list.map(receivedListItem));
  });

  // Fetching a received message is what marks it read.
  app.get<IdParams>("/inbox/:id", (request, reply) => {
    const { account } = sessionOf(request);
    const message = store.mail.open(account.eveltoAddress, request.params.id);
    if (!message) throw messageNotFound();
    sendJson(reply, 200, receivedDetail(message));
  });

  app.patch<IdParams>("/inbox/:id", bodySchema(wire.ReceivedChangeBody), (request, reply) => {
    const { account } = sessionOf(request);
    const change = receivedChange(bodyOf(request, wire.ReceivedChangeBody, CHANGE_FAULTS));
    const message = store.mail.update(account.eveltoAddress, request.params.id, change);
    if (!message) throw messageNotFound();
    sendJson(reply, 200, receivedDetail(message));
  });

  app.delete<IdParams>("/inbox/:id", (request, reply) => {
    const { account } = sessionOf(request);
    if (!store.mail.removeReceived(account.eveltoAddress, request.params.id)) throw messageNotFound();
    sendNoContent(reply);
  });

  app.post<{ Params: { folder: string } }>("/inbox/empty/:folder", (request, reply) => {
    const { account } = sessionOf(request);
    const { folder } = request.params;
    if (!isReceivedFolder(folder))
      throw new HttpError(400, "INVALID_REQUEST", "Yalnızca INBOX, SPAM ya da TRASH boşaltılabilir.");
    sendJson(reply, 200, { deleted: store.mail.empty(account.eveltoAddress, folder) });
  });

  app.get<ListQuery>("/sent", (request, reply) => {
    const { account } = sessionOf(request);
    sendJson(reply, 200, store.mail.listSent(account.eveltoAddress, searchText(request.query)).map(sentListItem));
  });

  app.get<IdParams>("/sent/:id", (request, reply) => {
    const { account } = sessionOf(request);
    const message = store.mail.sent(account.eveltoAddress, request.params.id);
    if (!message) throw messageNotFound();
    sendJson(reply, 200, sentDetail(message));
  });

  app.delete<IdParams>("/sent/:id", (request, reply) => {
    const { account } = sessionOf(request);
    if (!store.mail.removeSent(account.eveltoAddress, request.params.id)) throw messageNotFound();
    sendNoContent(reply);
  });

  app.get("/blocked", (request, reply) => {
    const { account } = sessionOf(request);
    sendJson(
      reply,
      200,
      store.mail
        .blocked(account.eveltoAddress)
        .map(({ id, eveltoAddress }): wire.BlockedSender => ({ id, eveltoAddress })),
    );
  });

  app.delete<IdParams>("/blocked/:id", (request, reply) => {
    const { account } = sessionOf(request);
    if (!store.mail.unblock(account.eveltoAddress, request.params.id)) {
      throw new HttpError(404, "BLOCKED_SENDER_NOT_FOUND", "Engellenen gönderen bulunamadı.");
    }
    sendNoContent(reply);
  });

  app.get<IdParams>("/attachments/:id", async (request, reply) => {
    const { account } = sessionOf(request);
    return sendAttachment(reply, store.mail.attachment(account.eveltoAddress, request.params.id));
  });

  await mailSendRoute(app, files);
};
