import { once } from "node:events";
import { STATUS_CODES, type ServerResponse } from "node:http";
import { setTimeout as sleep } from "node:timers/promises";
import { HttpError, sendError } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";

/**
 * Generated download bodies for the download manager's tests (--test-admin
 * only). Under /api/ because the app's downloads only ever reach API_BASE +
 * a path, and signed-in like a real attachment. The body is a fixed pattern
 * (`patternByte`), so a test can check any byte without a copy, and it is
 * written piece by piece: a body of any size costs no memory.
 *
 * GET /api/__test/download?bytes=N, optional:
 *   status=C         answer C (400–599) with an error body instead
 *   length=none      no Content-Length (chunked transfer)
 *   chunk=K&every=MS a paced body: K bytes, then a pause of MS, and so on
 *   stall=S          after S bytes nothing more is sent; the connection stays open
 *   reset=S          after S bytes (at least 1) the socket is destroyed: the connection
 *                    ends mid-body, after every byte sent has reached the client
 */

/** The pattern repeats every 251 × 256 bytes: a misplaced or repeated piece shows. */
export const PATTERN_PERIOD = 251 * 256;

/** Byte `offset` of every generated body. */
export function patternByte(offset: number): number {
  const i = offset % PATTERN_PERIOD;
  return (i % 251) ^ Math.floor(i / 251);
}

/** Largest piece written at once (and largest `chunk`). */
const PIECE = 64 * 1024;
/** Largest body: far beyond any test, within what a 64-bit counter and a disk hold. */
const MAX_BYTES = 2 ** 40;
const MAX_EVERY_MS = 60_000;

// One period plus a piece, so that every piece is a view into it.
const PATTERN = Buffer.alloc(PATTERN_PERIOD + PIECE);
for (let i = 0; i < PATTERN.length; i++) PATTERN[i] = patternByte(i);

function pattern(offset: number, length: number): Buffer {
  const start = offset % PATTERN_PERIOD;
  return PATTERN.subarray(start, start + length);
}

interface Plan {
  bytes: number;
  chunked: boolean;
  pace: { chunk: number; every: number } | null;
  /** Bytes sent before the stall or reset; the whole body otherwise. */
  stopAt: number;
  end: "complete" | "stall" | "reset";
}

type Query = Record<string, string | undefined>;

function integer(query: Query, name: string, min: number, max: number): number | undefined {
  const text = query[name];
  if (text === undefined) return undefined;
  const value = /^\d{1,16}$/.test(text) ? Number(text) : NaN;
  if (!(value >= min && value <= max)) {
    throw new HttpError(400, "INVALID_REQUEST", `${name} ${min} ile ${max} arasında bir tam sayı olmalı.`);
  }
  return value;
}

function planOf(query: Query): Plan {
  const bytes = integer(query, "bytes", 0, MAX_BYTES);
  if (bytes === undefined) throw new HttpError(400, "INVALID_REQUEST", "bytes gerekli.");
  if (query.length !== undefined && query.length !== "none") {
    throw new HttpError(400, "INVALID_REQUEST", "length yalnızca none olabilir.");
  }
  const chunk = integer(query, "chunk", 1, PIECE);
  const every = integer(query, "every", 0, MAX_EVERY_MS);
  if ((chunk === undefined) !== (every === undefined)) {
    throw new HttpError(400, "INVALID_REQUEST", "chunk ve every birlikte verilmeli.");
  }
  const stall = integer(query, "stall", 0, bytes);
  // A reset follows the write of its last byte (headers alone give nothing to wait for).
  const reset = integer(query, "reset", 1, bytes);
  if (stall !== undefined && reset !== undefined) {
    throw new HttpError(400, "INVALID_REQUEST", "stall ve reset birlikte verilemez.");
  }
  return {
    bytes,
    chunked: query.length === "none",
    pace: chunk === undefined ? null : { chunk, every: every! },
    stopAt: stall ?? reset ?? bytes,
    end: stall !== undefined ? "stall" : reset !== undefined ? "reset" : "complete",
  };
}

/** Writes the planned body; stops early when the client goes away. */
async function sendBody(res: ServerResponse, plan: Plan): Promise<void> {
  const gone = new AbortController();
  res.once("close", () => gone.abort());
  const { signal } = gone;
  try {
    let sent = 0;
    while (sent < plan.stopAt && !signal.aborted) {
      if (plan.pace && sent > 0) await sleep(plan.pace.every, undefined, { signal });
      const length = Math.min(plan.stopAt - sent, plan.pace?.chunk ?? PIECE);
      const last = sent + length === plan.stopAt;
      const piece = pattern(sent, length);
      sent += length;
      if (last && plan.end === "reset") {
        // Handed to the system before the socket goes, so the client gets exactly stopAt bytes
        // (a TCP reset here would drop what the client has not yet read).
        await new Promise<void>((resolve, reject) => res.write(piece, (err) => (err ? reject(err) : resolve())));
      } else if (!res.write(piece)) {
        await once(res, "drain", { signal });
      }
    }
    if (signal.aborted) return;
    if (plan.end === "complete") res.end();
    else if (plan.end === "reset") res.socket?.destroy();
    // A stall leaves the response open until the client or the server closes it.
  } catch (err) {
    if (!signal.aborted) res.destroy(err as Error);
  }
}

/** Signed in, like every API path. */
export const testAdminDownloadRoutes: RoutePlugin = async (app) => {
  app.get<{ Querystring: Query }>("/download", (request, reply) => {
    const status = integer(request.query, "status", 400, 599);
    if (status !== undefined) {
      const code = (STATUS_CODES[status] ?? "UNKNOWN_STATUS").toUpperCase().replace(/[^A-Z0-9]+/g, "_");
      return sendError(reply, status, code);
    }
    const plan = planOf(request.query);
    const res = reply.hijack().raw;
    res.writeHead(200, {
      "content-type": "application/octet-stream",
      "cache-control": "no-store",
      ...(plan.chunked ? {} : { "content-length": String(plan.bytes) }),
    });
    // The head goes out now, also when the body stalls before its first byte.
    res.flushHeaders();
    // Nothing to wait for: the handler has handed the response over.
    void sendBody(res, plan);
  });
};
