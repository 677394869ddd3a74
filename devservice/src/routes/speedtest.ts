import { Readable } from "node:stream";
import { HttpError } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";

/**
 * The public download-speed endpoint the network probe times: N bytes of
 * filler, with their length announced. No session needed. Written in views of
 * one buffer, so a large body costs no memory.
 */
const MAX_BYTES = 100 * 1024 * 1024;
const PIECE = Buffer.alloc(64 * 1024, 0x2e);

function* pieces(total: number): Generator<Buffer> {
  for (let sent = 0; sent < total; sent += PIECE.length) yield PIECE.subarray(0, Math.min(PIECE.length, total - sent));
}

export const speedtestRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  app.get("/__down", (request, reply) => {
    const text = (request.query as Record<string, string | undefined>).bytes ?? "";
    const bytes = /^\d{1,9}$/.test(text) ? Number(text) : NaN;
    if (!(bytes >= 0 && bytes <= MAX_BYTES)) {
      throw new HttpError(400, "INVALID_REQUEST", `bytes 0 ile ${MAX_BYTES} arasında bir tam sayı olmalı.`);
    }
    store.speedtestDownloads += 1;
    reply
      .header("Content-Type", "application/octet-stream")
      .header("Content-Length", String(bytes))
      .header("Cache-Control", "no-store");
    return reply.send(Readable.from(pieces(bytes), { objectMode: false }));
  });
};
