import type { FastifyRequest } from "fastify";
import type { Store } from "../store/store.js";
import type { SessionView } from "../store/auth-state.js";
import { HttpError } from "./json.js";
import { clearCookieValue, requestCookie, SESSION_COOKIE } from "./cookies.js";

declare module "fastify" {
  interface FastifyRequest {
    /** The signed-in session, set by the API's session hook; null on public routes. */
    signedIn: SessionView | null;
  }
  interface FastifyContextConfig {
    /** The route answers without a session. */
    public?: boolean;
    /** Only the account's approval device may call the route. */
    approvalDevice?: boolean;
  }
}

export function clientIp(request: FastifyRequest): string | null {
  return request.raw.socket.remoteAddress ?? null;
}

/**
 * The signed-in session of a request, or a 401. When the request carried a
 * session cookie that is no longer valid, the answer clears it so the app
 * stops treating itself as signed in. With `approvalDevice`, a session on any
 * other device is a 403.
 */
export function requireSession(request: FastifyRequest, store: Store, approvalDevice = false): SessionView {
  const token = requestCookie(request, SESSION_COOKIE);
  const view = store.auth.session(token);
  if (!view) {
    const headers: Record<string, string[]> =
      token !== undefined ? { "Set-Cookie": [clearCookieValue(SESSION_COOKIE)] } : {};
    throw new HttpError(401, "UNAUTHORIZED", undefined, headers);
  }
  store.auth.touchDevice(view.device, clientIp(request));
  if (approvalDevice && !view.device.isApprovalDevice) {
    throw new HttpError(403, "NOT_APPROVAL_DEVICE", "Bu işlem yalnızca hesabın onay cihazında yapılabilir.");
  }
  return view;
}

/** The session the API's hook found for a signed-in route. */
export function sessionOf(request: FastifyRequest): SessionView {
  if (request.signedIn === null) throw new Error(`${request.url}: a public route has no session`);
  return request.signedIn;
}
