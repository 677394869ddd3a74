import * as wire from "@velto/wire";
import type { FastifyReply, FastifyRequest } from "fastify";
import {
  appendSetCookies,
  clearCookieValue,
  DEVICE_COOKIE,
  requestCookie,
  SESSION_COOKIE,
  setCookieValue,
} from "../http/cookies.js";
import { bodyOf, bodySchema, type MemberFaults } from "../http/body.js";
import { HttpError, sendJson, sendNoContent } from "../http/json.js";
import { clientIp, sessionOf } from "../http/session.js";
import type { Account, Device } from "../store/auth-records.js";
import { burnPasswordCheck, verifyPassword } from "../store/passwords.js";
import type { Store } from "../store/store.js";
import type { RoutePlugin } from "../service-context.js";

export const DEVICE_NAME_MAX = 80;

const credentialsMissing = () => new HttpError(400, "INVALID_REQUEST", "E-Velto adresi ve şifre gerekli.");
const LOGIN_FAULTS: MemberFaults = [
  ["eveltoAddress", credentialsMissing],
  ["password", credentialsMissing],
];
const NEW_DEVICE_FAULTS: MemberFaults = [
  ["identifier", credentialsMissing],
  ["password", credentialsMissing],
];

/** Checks identifier and password; wrong ones count towards the account's lock. */
async function checkCredentials(store: Store, identifier: string, password: string): Promise<Account> {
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
function knownDevice(store: Store, account: Account, request: FastifyRequest): Device | undefined {
  return store.auth.deviceByToken(account.eveltoAddress, requestCookie(request, DEVICE_COOKIE));
}

function setSignInCookies(reply: FastifyReply, sessionToken: string, deviceToken: string): void {
  appendSetCookies(reply, [setCookieValue(DEVICE_COOKIE, deviceToken), setCookieValue(SESSION_COOKIE, sessionToken)]);
}

/** Opens a session on a known device, or on a new one registered under the client's name. */
function signIn(
  store: Store,
  reply: FastifyReply,
  account: Account,
  device: Device | undefined,
  clientName: unknown,
  ip: string | null,
): void {
  const target = device ?? store.auth.registerDevice(account.eveltoAddress, deviceNameFrom(clientName), ip);
  store.auth.touchDevice(target, ip);
  const session = store.auth.createSession(account.eveltoAddress, target.id);
  setSignInCookies(reply, session.token, target.token);
  if (!device) store.events.emit("device-added", target);
}

export const authRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  // The address may also be the user name.
  app.post("/login", { config: { public: true }, ...bodySchema(wire.LoginBody) }, async (request, reply) => {
    const body = bodyOf(request, wire.LoginBody, LOGIN_FAULTS);
    const account = await checkCredentials(store, body.eveltoAddress, body.password);
    const device = knownDevice(store, account, request);
    if (!device && store.auth.requiresApproval(account.eveltoAddress)) {
      throw new HttpError(403, "UNKNOWN_DEVICE");
    }
    signIn(store, reply, account, device, body.clientName, clientIp(request));
    sendJson(reply, 200, { status: "OK" });
  });

  app.post(
    "/login/new-device",
    { config: { public: true }, ...bodySchema(wire.NewDeviceLoginBody) },
    async (request, reply) => {
      const body = bodyOf(request, wire.NewDeviceLoginBody, NEW_DEVICE_FAULTS);
      const account = await checkCredentials(store, body.identifier, body.password);
      const device = knownDevice(store, account, request);
      const ip = clientIp(request);
      if (device || !store.auth.requiresApproval(account.eveltoAddress)) {
        signIn(store, reply, account, device, body.clientName, ip);
        sendJson(reply, 200, { status: "APPROVED" });
        return;
      }
      const approval = store.auth.createApproval(account.eveltoAddress, deviceNameFrom(body.clientName), ip);
      store.events.emit("approval-created", approval);
      sendJson(reply, 200, {
        status: "PENDING_APPROVAL",
        approvalId: approval.id,
        fallbackCode: approval.fallbackCode,
        expiresAt: new Date(approval.expiresAtMs).toISOString(),
      } satisfies wire.PendingApproval);
    },
  );

  // Polled by the waiting device every few seconds.
  app.get<{ Params: { id: string } }>("/login/approval/:id", { config: { public: true } }, (request, reply) => {
    const approval = store.auth.approval(request.params.id);
    if (!approval) throw new HttpError(404, "APPROVAL_NOT_FOUND");
    switch (approval.status) {
      case "PENDING":
        sendJson(reply, 200, { status: "PENDING", expiresAt: new Date(approval.expiresAtMs).toISOString() });
        return;
      case "APPROVED": {
        const first = approval.grant === null;
        const grant = store.auth.collectApproval(approval);
        const device = first ? store.auth.deviceByToken(approval.accountAddress, grant.deviceToken) : undefined;
        if (device) store.events.emit("device-added", device);
        setSignInCookies(reply, grant.sessionToken, grant.deviceToken);
        sendJson(reply, 200, { status: "APPROVED" });
        return;
      }
      case "DENIED":
      case "EXPIRED":
        sendJson(reply, 200, { status: approval.status });
        return;
    }
  });

  // Ends the session; the device stays known, so its next sign-in needs no approval.
  app.post("/logout", { config: { public: true } }, (request, reply) => {
    const token = requestCookie(request, SESSION_COOKIE);
    if (token) store.auth.endSession(token);
    appendSetCookies(reply, [clearCookieValue(SESSION_COOKIE)]);
    sendNoContent(reply);
  });

  app.get("/me", (request, reply) => {
    const view = sessionOf(request);
    sendJson(reply, 200, store.auth.me(view));
  });
};
