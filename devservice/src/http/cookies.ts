import type { IncomingMessage, ServerResponse } from "node:http";

export const SESSION_COOKIE = "velto_session";
export const DEVICE_COOKIE = "velto_device";

/** Parses the request's Cookie header; the first occurrence of a name wins. */
export function parseCookies(req: IncomingMessage): Map<string, string> {
  const cookies = new Map<string, string>();
  const header = req.headers.cookie;
  if (!header) return cookies;
  for (const part of header.split(";")) {
    const eq = part.indexOf("=");
    if (eq < 0) continue;
    const name = part.slice(0, eq).trim();
    const value = part.slice(eq + 1).trim();
    if (name !== "" && !cookies.has(name)) cookies.set(name, value);
  }
  return cookies;
}

/** One Set-Cookie value. Our values are base64url tokens, so no quoting is needed. */
export function setCookieValue(name: string, value: string): string {
  return `${name}=${value}; HttpOnly; Path=/; SameSite=Lax`;
}

/** Clears a cookie: an empty value (which the app takes as "absent") and Max-Age=0 for browsers. */
export function clearCookieValue(name: string): string {
  return `${name}=; HttpOnly; Path=/; SameSite=Lax; Max-Age=0`;
}

/** Adds Set-Cookie values to the response, keeping any already set. */
export function appendSetCookies(res: ServerResponse, values: string[]): void {
  const existing = res.getHeader("Set-Cookie");
  const list = existing === undefined ? [] : Array.isArray(existing) ? existing : [String(existing)];
  res.setHeader("Set-Cookie", [...list, ...values]);
}
