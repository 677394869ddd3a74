import type { IncomingMessage, ServerResponse } from "node:http";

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

export function sendJson(res: ServerResponse, status: number, body: unknown): void {
  const text = JSON.stringify(body);
  res.statusCode = status;
  res.setHeader("Content-Type", "application/json; charset=utf-8");
  res.setHeader("Content-Length", Buffer.byteLength(text));
  res.setHeader("Cache-Control", "no-store");
  res.end(text);
}

export function sendNoContent(res: ServerResponse): void {
  res.statusCode = 204;
  res.setHeader("Cache-Control", "no-store");
  res.end();
}

export function sendError(res: ServerResponse, status: number, code: string, message?: string): void {
  const body: ErrorBody = message === undefined ? { error: code } : { error: code, message };
  sendJson(res, status, body);
}

export const JSON_BODY_LIMIT = 1024 * 1024;

/**
 * Reads a JSON request body. An empty body gives null (the app sends no body for
 * a null payload). Oversized or malformed bodies answer 413/400.
 */
export async function readJsonBody(req: IncomingMessage, limit = JSON_BODY_LIMIT): Promise<unknown> {
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req as AsyncIterable<Buffer>) {
    size += chunk.length;
    if (size > limit) throw new HttpError(413, "PAYLOAD_TOO_LARGE", "İstek gövdesi çok büyük.");
    chunks.push(chunk);
  }
  const text = Buffer.concat(chunks).toString("utf8");
  if (text.trim() === "") return null;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    throw new HttpError(400, "INVALID_REQUEST", "İstek gövdesi geçerli JSON değil.");
  }
}

/** Reads a body that must be a JSON object; anything else is a 400. */
export async function readJsonObject(req: IncomingMessage): Promise<Record<string, unknown>> {
  const body = await readJsonBody(req);
  if (body === null || typeof body !== "object" || Array.isArray(body)) {
    throw new HttpError(400, "INVALID_REQUEST", "İstek gövdesi bir JSON nesnesi olmalı.");
  }
  return body as Record<string, unknown>;
}
