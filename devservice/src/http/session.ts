import type { IncomingMessage } from "node:http";
import type { Store } from "../store/store.js";
import type { SessionView } from "../store/auth-state.js";
import { HttpError } from "./json.js";
import { clearCookieValue, parseCookies, SESSION_COOKIE } from "./cookies.js";

export function clientIp(req: IncomingMessage): string | null {
  return req.socket.remoteAddress ?? null;
}

/**
 * The signed-in session of a request, or a 401. When the request carried a
 * session cookie that is no longer valid, the answer clears it so the app
 * stops treating itself as signed in.
 */
export function requireSession(req: IncomingMessage, store: Store): SessionView {
  const token = parseCookies(req).get(SESSION_COOKIE);
  const view = store.auth.session(token);
  if (!view) {
    const headers: Record<string, string[]> = token !== undefined ? { "Set-Cookie": [clearCookieValue(SESSION_COOKIE)] } : {};
    throw new HttpError(401, "UNAUTHORIZED", undefined, headers);
  }
  store.auth.touchDevice(view.device, clientIp(req));
  return view;
}
