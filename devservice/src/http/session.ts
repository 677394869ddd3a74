import type { FastifyRequest } from "fastify";
import type { Store } from "../store/store.js";
import type { SessionView } from "../store/auth-state.js";
import { HttpError } from "./json.js";
import { clearCookieValue, requestCookie, SESSION_COOKIE } from "./cookies.js";

export function clientIp(request: FastifyRequest): string | null {
  return request.raw.socket.remoteAddress ?? null;
}

/**
 * The signed-in session of a request, or a 401. When the request carried a
 * session cookie that is no longer valid, the answer clears it so the app
 * stops treating itself as signed in.
 */
export function requireSession(request: FastifyRequest, store: Store): SessionView {
  const token = requestCookie(request, SESSION_COOKIE);
  const view = store.auth.session(token);
  if (!view) {
    const headers: Record<string, string[]> = token !== undefined ? { "Set-Cookie": [clearCookieValue(SESSION_COOKIE)] } : {};
    throw new HttpError(401, "UNAUTHORIZED", undefined, headers);
  }
  store.auth.touchDevice(view.device, clientIp(request));
  return view;
}
