import type { ServerResponse } from "node:http";
import { appendSetCookies, DEVICE_COOKIE, parseCookies, SESSION_COOKIE, clearCookieValue, setCookieValue } from "../http/cookies.js";
import { HttpError, readJsonObject, sendJson, sendNoContent } from "../http/json.js";
import { clientIp, requireSession } from "../http/session.js";
import type { Account, Device } from "../store/auth-records.js";
import { burnPasswordCheck, verifyPassword } from "../store/passwords.js";
import type { Store } from "../store/store.js";
import type { RouteRegistrar } from "../service-context.js";

const DEVICE_NAME_MAX = 80;

/** Checks identifier and password; wrong ones count towards the account's lock. */
async function checkCredentials(store: Store, identifier: unknown, password: unknown): Promise<Account> {
  if (typeof identifier !== "string" || typeof password !== "string") {
    throw new HttpError(400, "INVALID_REQUEST", "E-Velto adresi ve şifre gerekli.");
  }
  const account = store.auth.findAccount(identifier);
  if (!account) {
    await burnPasswordCheck(password);
    // No message: the app shows its own text for this code.
    throw new HttpError(401, "INVALID_CREDENTIALS");
  }
  const address = account.eveltoAddress;
  if (store.auth.isLocked(address)) throw new HttpError(423, "ACCOUNT_LOCKED");
  if (!(await verifyPassword(password, account.passwordHash))) {
    const lockedNow = store.auth.recordFailure(address);
    throw lockedNow ? new HttpError(423, "ACCOUNT_LOCKED") : new HttpError(401, "INVALID_CREDENTIALS");
  }
  store.auth.recordSuccess(address);
  return account;
}

function deviceNameFrom(clientName: unknown): string {
  const name = typeof clientName === "string" ? clientName.trim().slice(0, DEVICE_NAME_MAX) : "";
  return name === "" ? "Bilinmeyen cihaz" : name;
}

/** The account's device this request comes from, when its device cookie is known. */
function knownDevice(store: Store, account: Account, req: Parameters<typeof parseCookies>[0]): Device | undefined {
  return store.auth.deviceByToken(account.eveltoAddress, parseCookies(req).get(DEVICE_COOKIE));
}

function setSignInCookies(res: ServerResponse, sessionToken: string, deviceToken: string): void {
  appendSetCookies(res, [setCookieValue(DEVICE_COOKIE, deviceToken), setCookieValue(SESSION_COOKIE, sessionToken)]);
}

/** Opens a session on a known device, or on a new one registered under the client's name. */
function signIn(store: Store, res: ServerResponse, account: Account, device: Device | undefined, clientName: unknown, ip: string | null): void {
  const target = device ?? store.auth.registerDevice(account.eveltoAddress, deviceNameFrom(clientName), ip);
  store.auth.touchDevice(target, ip);
  const session = store.auth.createSession(account.eveltoAddress, target.id);
  setSignInCookies(res, session.token, target.token);
}

export const registerAuthRoutes: RouteRegistrar = (router, { store }) => {
  // Body: { eveltoAddress (address or user name), password, clientName }.
  router.post("/api/auth/login", async ({ req, res }) => {
    const body = await readJsonObject(req);
    const account = await checkCredentials(store, body.eveltoAddress, body.password);
    const device = knownDevice(store, account, req);
    if (!device && store.auth.requiresApproval(account.eveltoAddress)) {
      throw new HttpError(403, "UNKNOWN_DEVICE");
    }
    signIn(store, res, account, device, body.clientName, clientIp(req));
    sendJson(res, 200, { status: "OK" });
  });

  // Body: { identifier, password, clientName }.
  router.post("/api/auth/login/new-device", async ({ req, res }) => {
    const body = await readJsonObject(req);
    const account = await checkCredentials(store, body.identifier, body.password);
    const device = knownDevice(store, account, req);
    const ip = clientIp(req);
    if (device || !store.auth.requiresApproval(account.eveltoAddress)) {
      signIn(store, res, account, device, body.clientName, ip);
      sendJson(res, 200, { status: "APPROVED" });
      return;
    }
    const approval = store.auth.createApproval(account.eveltoAddress, deviceNameFrom(body.clientName), ip);
    store.events.emit("approval-created", approval);
    sendJson(res, 200, {
      status: "PENDING_APPROVAL",
      approvalId: approval.id,
      fallbackCode: approval.fallbackCode,
      expiresAt: new Date(approval.expiresAtMs).toISOString(),
    });
  });

  // Polled by the waiting device every few seconds.
  router.get("/api/auth/login/approval/:id", ({ res, params }) => {
    const approval = store.auth.approval(params.id);
    if (!approval) throw new HttpError(404, "APPROVAL_NOT_FOUND");
    switch (approval.status) {
      case "PENDING":
        sendJson(res, 200, { status: "PENDING", expiresAt: new Date(approval.expiresAtMs).toISOString() });
        return;
      case "APPROVED": {
        const grant = store.auth.collectApproval(approval);
        setSignInCookies(res, grant.sessionToken, grant.deviceToken);
        sendJson(res, 200, { status: "APPROVED" });
        return;
      }
      case "DENIED":
      case "EXPIRED":
        sendJson(res, 200, { status: approval.status });
        return;
    }
  });

  // Ends the session; the device stays known, so its next sign-in needs no approval.
  router.post("/api/auth/logout", ({ req, res }) => {
    const token = parseCookies(req).get(SESSION_COOKIE);
    if (token) store.auth.endSession(token);
    appendSetCookies(res, [clearCookieValue(SESSION_COOKIE)]);
    sendNoContent(res);
  });

  router.get("/api/auth/me", ({ req, res }) => {
    const view = requireSession(req, store);
    sendJson(res, 200, store.auth.me(view));
  });
};
