import { DEMO_ACCOUNTS } from "../demo/accounts.js";
import { HttpError, jsonObject, sendJson } from "../http/json.js";
import type { RouteRegistrar } from "../service-context.js";

/** Most mail one request may deliver. */
const MAX_DELIVER = 1000;

/**
 * Remote control of the mailboxes for end-to-end tests (--test-admin only):
 * new unread mail arrives, and how often each account asked for its unread
 * count (the panel polls it while notifications are off).
 */
export const registerTestAdminMailRoutes: RouteRegistrar = (app, { store }) => {
  app.get("/__test/mail", (_request, reply) => {
    const accounts = DEMO_ACCOUNTS.map(({ eveltoAddress }) => eveltoAddress.toLowerCase()).map((address) => ({
      address,
      unreadCount: store.mail.unreadCount(address),
      unreadCountRequests: store.mail.unreadCountRequests(address),
    }));
    sendJson(reply, 200, accounts);
  });

  // Body: { address, count? (1 when left out) }.
  app.post("/__test/mail/deliver", (request, reply) => {
    const body = jsonObject(request);
    if (typeof body.address !== "string") throw new HttpError(400, "INVALID_REQUEST", "address gerekli.");
    const account = store.auth.account(body.address);
    if (!account) throw new HttpError(404, "ACCOUNT_NOT_FOUND");
    const count = body.count ?? 1;
    if (!Number.isInteger(count) || (count as number) < 1 || (count as number) > MAX_DELIVER) {
      throw new HttpError(400, "INVALID_REQUEST", `count 1 ile ${MAX_DELIVER} arasında bir tam sayı olmalı.`);
    }
    sendJson(reply, 200, { unreadCount: store.mail.deliver(account.eveltoAddress, count as number) });
  });
};
