import type { FastifyReply, FastifyRequest } from "fastify";

export const SESSION_COOKIE = "velto_session";
export const DEVICE_COOKIE = "velto_device";

/** A cookie of the request (parsed by @fastify/cookie; the first occurrence of a name wins). */
export function requestCookie(request: FastifyRequest, name: string): string | undefined {
  return request.cookies[name];
}

/** One Set-Cookie value. Our values are base64url tokens, so no quoting is needed. */
export function setCookieValue(name: string, value: string): string {
  return `${name}=${value}; HttpOnly; Path=/; SameSite=Lax`;
}

/** Clears a cookie: an empty value (which the app takes as "absent") and Max-Age=0 for browsers. */
export function clearCookieValue(name: string): string {
  return `${name}=; HttpOnly; Path=/; SameSite=Lax; Max-Age=0`;
}

/** Adds Set-Cookie values to the response, after any already set. */
export function appendSetCookies(reply: FastifyReply, values: string[]): void {
  reply.header("set-cookie", values);
}
