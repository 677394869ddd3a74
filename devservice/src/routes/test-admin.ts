import { HttpError, readJsonObject, sendJson } from "../http/json.js";
import type { LoginApproval } from "../store/auth-records.js";
import type { RouteRegistrar } from "../service-context.js";

/**
 * Remote control for end-to-end tests and demos: plays the approval device,
 * ends sessions as if elsewhere, resets the demo data. Only mounted when the
 * service is started with --test-admin.
 */

function approvalView(a: LoginApproval) {
  return {
    id: a.id,
    eveltoAddress: a.accountAddress,
    requestingDeviceName: a.requestingDeviceName,
    requestingIp: a.requestingIp,
    fallbackCode: a.fallbackCode,
    status: a.status,
    createdAt: a.createdAt,
    expiresAt: new Date(a.expiresAtMs).toISOString(),
  };
}

const OUTCOMES = { approve: "APPROVED", deny: "DENIED", expire: "EXPIRED" } as const;

export const registerTestAdminRoutes: RouteRegistrar = (router, { store }) => {
  router.get("/__test/approvals", ({ res }) => {
    sendJson(res, 200, store.auth.pendingApprovals().map(approvalView));
  });

  router.post("/__test/approvals/:id/:action", ({ res, params }) => {
    const outcome = OUTCOMES[params.action as keyof typeof OUTCOMES];
    if (!outcome) throw new HttpError(404, "NOT_FOUND");
    const current = store.auth.approval(params.id);
    if (!current) throw new HttpError(404, "APPROVAL_NOT_FOUND");
    if (current.status !== "PENDING") {
      throw new HttpError(409, "APPROVAL_NOT_PENDING", `Onay isteği zaten sonuçlanmış: ${current.status}`);
    }
    const approval = store.auth.decideApproval(params.id, outcome)!;
    store.events.emit("approval-decided", approval);
    sendJson(res, 200, approvalView(approval));
  });

  router.post("/__test/sessions/end", async ({ req, res }) => {
    const body = await readJsonObject(req);
    if (typeof body.address !== "string") throw new HttpError(400, "INVALID_REQUEST", "address gerekli.");
    const account = store.auth.account(body.address);
    if (!account) throw new HttpError(404, "ACCOUNT_NOT_FOUND");
    const count = store.auth.endSessionsOf(account.eveltoAddress);
    store.events.emit("sessions-ended", { accountAddress: account.eveltoAddress, count });
    sendJson(res, 200, { ended: count });
  });

  router.post("/__test/reset", async ({ res }) => {
    await store.reset();
    sendJson(res, 200, { status: "ok" });
  });
};
