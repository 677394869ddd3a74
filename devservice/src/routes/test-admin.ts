import { bodySchema } from "../http/body.js";
import { HttpError, sendJson } from "../http/json.js";
import type { LoginApproval } from "../store/auth-records.js";
import type { RoutePlugin } from "../service-context.js";
import { testAdminAccountRoutes } from "./test-admin-account.js";
import { AccountBody, accountBody } from "./test-admin-bodies.js";
import { testAdminDownloadRoutes } from "./test-admin-download.js";
import { testAdminHostileRoutes } from "./test-admin-hostile.js";
import { testAdminMailRoutes } from "./test-admin-mail.js";
import { testAdminNotifyRoutes } from "./test-admin-notify.js";
import { testAdminUpdateRoutes } from "./test-admin-update.js";

/**
 * Remote control for end-to-end tests and demos: plays the approval device,
 * ends sessions as if elsewhere, resets the demo data. Only mounted when the
 * service is started with --test-admin. Mounted under /__test; each feature's
 * controls are in a file of their own.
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

/**
 * A document whose keys are in no sorted order at any level (objects in arrays
 * and text that needs escaping included). No key looks like an array index:
 * JavaScript lists those first whatever the text says.
 */
export const SHUFFLED_DOCUMENT = {
  zeta: 1,
  Alpha: { mu: [3, { yankee: true, bravo: null, çalışma: "ğüş" }], delta: -0.5, beta: "" },
  ikinci: [
    { z: "x", a: "y", m: [] },
    { q: {}, c: [{ ö: 1, o: 2 }] },
  ],
  "a b": 'satır\nsonu \u2028 "tırnak" \\ 🛰️',
  _under: false,
  Beta: { "": "boş anahtar", A: 0, "~": 1e21 },
};

const OUTCOMES = { approve: "APPROVED", deny: "DENIED", expire: "EXPIRED" } as const;

export const testAdminRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  await app.register(testAdminAccountRoutes);
  await app.register(testAdminNotifyRoutes);
  await app.register(testAdminMailRoutes);
  await app.register(testAdminUpdateRoutes);
  await app.register(testAdminHostileRoutes);

  app.get("/approvals", (_request, reply) => {
    sendJson(reply, 200, store.auth.pendingApprovals().map(approvalView));
  });

  app.post<{ Params: { id: string; action: string } }>("/approvals/:id/:action", (request, reply) => {
    const { params } = request;
    const outcome = OUTCOMES[params.action as keyof typeof OUTCOMES];
    if (!outcome) throw new HttpError(404, "NOT_FOUND");
    const current = store.auth.approval(params.id);
    if (!current) throw new HttpError(404, "APPROVAL_NOT_FOUND");
    if (current.status !== "PENDING") {
      throw new HttpError(409, "APPROVAL_NOT_PENDING", `Onay isteği zaten sonuçlanmış: ${current.status}`);
    }
    const approval = store.auth.decideApproval(params.id, outcome)!;
    store.events.emit("approval-decided", approval);
    sendJson(reply, 200, approvalView(approval));
  });

  app.post("/sessions/end", bodySchema(AccountBody), (request, reply) => {
    const { account } = accountBody(store, request, AccountBody);
    const count = store.auth.endSessionsOf(account.eveltoAddress);
    store.events.emit("sessions-ended", { accountAddress: account.eveltoAddress, count });
    sendJson(reply, 200, { ended: count });
  });

  // How many speed-test downloads the service has served: what a network probe costs.
  app.get("/speedtest", (_request, reply) => sendJson(reply, 200, { downloads: store.speedtestDownloads }));

  app.post("/reset", async (_request, reply) => {
    await store.reset();
    sendJson(reply, 200, { status: "ok" });
  });
};

/**
 * Under /api/__test/ (reachable through the app's api_* commands): answers the
 * bridge tests use to check what reaches the page.
 */
export const testAdminApiRoutes: RoutePlugin = async (app) => {
  app.get("/shuffled", { config: { public: true } }, (_request, reply) => sendJson(reply, 200, SHUFFLED_DOCUMENT));

  // A redirect to anywhere (`to`), e.g. another origin the test listens on.
  app.get<{ Querystring: { to?: string } }>("/redirect", { config: { public: true } }, (request, reply) => {
    const to = request.query.to;
    if (!to) throw new HttpError(400, "INVALID_REQUEST", "to gerekli.");
    reply.code(302).header("location", to).header("cache-control", "no-store").send();
  });

  await app.register(testAdminDownloadRoutes);
};
