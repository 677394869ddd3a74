import { sendJson } from "../http/json.js";
import { requireSession } from "../http/session.js";
import type { RouteRegistrar } from "../service-context.js";

/** The mail API as far as it is built: the inbox's unread count. */
export const registerMailRoutes: RouteRegistrar = (app, { store }) => {
  app.get("/api/mail/inbox/unread-count", (request, reply) => {
    const { account } = requireSession(request, store);
    sendJson(reply, 200, { count: store.mail.readUnreadCount(account.eveltoAddress) });
  });
};
