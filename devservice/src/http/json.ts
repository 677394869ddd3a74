import type { FastifyReply, FastifyRequest } from "fastify";

/** The service's error body: an upper-snake-case code and, when the app should show it, a text. */
export interface ErrorBody {
  error: string;
  message?: string;
}

/**
 * Thrown by handlers and helpers to answer with an error body; the server turns it
 * into the response, so handlers can bail out from deep inside.
 */
export class HttpError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    readonly userMessage?: string,
    /** Extra response headers, e.g. Set-Cookie clearing a dead session. */
    readonly headers: Record<string, string | string[]> = {},
  ) {
    super(userMessage ?? code);
  }
}

// Serialised here rather than by the framework, so keys go out in the order they were written.
export function sendJson(reply: FastifyReply, status: number, body: unknown): void {
  reply
    .code(status)
    .header("content-type", "application/json; charset=utf-8")
    .header("cache-control", "no-store")
    .send(JSON.stringify(body));
}

export function sendNoContent(reply: FastifyReply): void {
  reply.code(204).header("cache-control", "no-store").send();
}

export function sendError(reply: FastifyReply, status: number, code: string, message?: string): void {
  const body: ErrorBody = message === undefined ? { error: code } : { error: code, message };
  sendJson(reply, status, body);
}

export const JSON_BODY_LIMIT = 1024 * 1024;

/** What the body parser hands over for a body that is not JSON; refused only by a route that reads its body. */
const MALFORMED = Symbol("malformed JSON body");

/**
 * The service's body parser, for every content type (multipart routes add
 * their own): JSON, an empty body as null. Malformed JSON is not refused here,
 * since routes that take no body answer whatever was sent.
 */
export function parseJsonBody(
  _request: FastifyRequest,
  text: string,
  done: (error: Error | null, body?: unknown) => void,
): void {
  if (text.trim() === "") return done(null, null);
  try {
    done(null, JSON.parse(text) as unknown);
  } catch {
    done(null, MALFORMED);
  }
}

/**
 * The request body as JSON, whatever its content type. An empty body gives
 * null (the app sends no body for a null payload); malformed JSON is a 400.
 * Bodies over the limit were already refused.
 */
export function jsonBody(request: FastifyRequest): unknown {
  if (request.body === MALFORMED) throw new HttpError(400, "INVALID_REQUEST", "İstek gövdesi geçerli JSON değil.");
  return request.body ?? null;
}

/** A body that must be a JSON object; anything else is a 400. */
export function jsonObject(request: FastifyRequest): Record<string, unknown> {
  const body = jsonBody(request);
  if (body === null || typeof body !== "object" || Array.isArray(body)) {
    throw new HttpError(400, "INVALID_REQUEST", "İstek gövdesi bir JSON nesnesi olmalı.");
  }
  return body as Record<string, unknown>;
}
