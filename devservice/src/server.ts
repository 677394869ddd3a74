import cookie from "@fastify/cookie";
import websocket from "@fastify/websocket";
import Fastify, { type FastifyError, type FastifyInstance, type FastifyReply, type FastifyRequest } from "fastify";
import type { AddressInfo } from "node:net";
import { startNotificationFeed } from "./demo/notification-feed.js";
import { HttpError, JSON_BODY_LIMIT, parseJsonBody, sendError } from "./http/json.js";
import { announceAccountChanges } from "./routes/account-events.js";
import { apiRoutes } from "./routes/api.js";
import { SendGate } from "./routes/mail-send.js";
import { LiveConnections } from "./routes/notify-live.js";
import { notifyRoutes } from "./routes/notify.js";
import { speedtestRoutes } from "./routes/speedtest.js";
import { installHostileAnswers } from "./routes/test-admin-hostile.js";
import { testAdminRoutes } from "./routes/test-admin.js";
import { UpdateControl } from "./routes/update.js";
import "./service-context.js";
import { Store } from "./store/store.js";

export interface ServerOptions {
  /** 0 picks a free port (tests). */
  port: number;
  host?: string;
  dataDir?: string;
  /** Mounts the /__test/ remote control. */
  testAdmin?: boolean;
  /** One line per request on standard error. */
  log?: boolean;
  /** A new demo notification every minute (the demo run). */
  demoFeed?: boolean;
}

export interface RunningServer {
  host: string;
  port: number;
  /** e.g. http://127.0.0.1:47600 */
  origin: string;
  store: Store;
  close(): Promise<void>;
}

export const DEFAULT_HOST = "127.0.0.1";
export const DEFAULT_PORT = 47600;

/** Methods a known path may be asked with; the others make a 405 that names the ones it has. */
const METHODS = ["GET", "POST", "PUT", "PATCH", "DELETE"] as const;

/** The service holds demo secrets and test controls; it never listens beyond this machine. */
export function isLoopbackHost(host: string): boolean {
  return host === "localhost" || host === "::1" || /^127(\.\d{1,3}){3}$/.test(host);
}

function notFound(app: FastifyInstance, request: FastifyRequest, reply: FastifyReply): void {
  const path = request.url.split("?")[0];
  const allowed = METHODS.filter((method) => app.findRoute({ method, url: path }) !== null);
  if (allowed.length === 0) return sendError(reply, 404, "NOT_FOUND");
  reply.header("allow", allowed.join(", "));
  sendError(reply, 405, "METHOD_NOT_ALLOWED");
}

function onError(error: FastifyError, reply: FastifyReply): void {
  if (error instanceof HttpError) {
    for (const [name, value] of Object.entries(error.headers)) reply.header(name, value);
    return sendError(reply, error.status, error.code, error.userMessage);
  }
  if (error.code === "FST_ERR_CTP_BODY_TOO_LARGE")
    return sendError(reply, 413, "PAYLOAD_TOO_LARGE", "İstek gövdesi çok büyük.");
  // What the framework refuses before a handler runs (a bad Content-Length, say) is the client's fault.
  if (error.statusCode !== undefined && error.statusCode >= 400 && error.statusCode < 500) {
    return sendError(reply, 400, "INVALID_REQUEST");
  }
  console.error("devservice: handler failed:", error);
  sendError(reply, 500, "INTERNAL_ERROR");
}

/** The service, built and ready, not listening: what tests call through `inject`. */
export interface Service {
  app: FastifyInstance;
  store: Store;
  close(): Promise<void>;
}

/**
 * Builds the service without a socket. `origin()` answers "" until something
 * tells it where the service listens (startServer does).
 */
export async function buildService(
  options: Omit<ServerOptions, "port" | "host">,
  origin: () => string = () => "",
): Promise<Service> {
  const store = await Store.create();
  const live = new LiveConnections(store);

  const app = Fastify({
    logger: false,
    bodyLimit: JSON_BODY_LIMIT,
    // A GET route answers HEAD with 405, as every other method it does not have.
    exposeHeadRoutes: false,
    // Idle keep-alive connections would otherwise hold the close open.
    forceCloseConnections: true,
    // Schemas only judge bodies: a body reaches its handler as it was sent, "1" not made 1, unknown members kept.
    ajv: { customOptions: { coerceTypes: false, removeAdditional: false, useDefaults: false, allErrors: true } },
    // A path with a broken percent-escape names nothing here.
    frameworkErrors: (error, _request, reply) =>
      error.code === "FST_ERR_BAD_URL" ? sendError(reply, 404, "NOT_FOUND") : sendError(reply, 400, "INVALID_REQUEST"),
  });
  app.decorate("store", store);
  app.decorate("live", live);
  app.decorate("dataDir", options.dataDir);
  app.decorate("origin", origin);
  app.decorate("updates", new UpdateControl());
  app.decorate("mailSends", new SendGate());
  // A reset of the demo data or the service's close lets held sends go on.
  const releaseSends = () => void app.mailSends.release();
  store.events.on("reset", releaseSends);
  app.addHook("onClose", async () => {
    store.events.off("reset", releaseSends);
    releaseSends();
    await app.updates.close();
  });
  await app.register(cookie);
  await app.register(websocket, {
    preClose(done) {
      live.stop();
      done();
    },
  });
  // Bodies are JSON whatever their content type (the app's bridge and fetch label them variously).
  app.removeAllContentTypeParsers();
  app.addContentTypeParser("*", { parseAs: "string" }, parseJsonBody);
  app.setNotFoundHandler((request, reply) => notFound(app, request, reply));
  app.setErrorHandler((error: FastifyError, _request, reply) => onError(error, reply));
  if (options.log) {
    app.addHook("onResponse", (request, reply, done) => {
      console.error(`${request.method} ${request.url} ${reply.statusCode} ${Math.round(reply.elapsedTime)}ms`);
      done();
    });
  }

  const testAdmin = options.testAdmin ?? false;
  // Rewrites answers of every route, so its hooks sit on the root, ahead of the routes.
  if (testAdmin) installHostileAnswers(app);
  await app.register(apiRoutes, { prefix: "/api", testAdmin });
  await app.register(notifyRoutes, { prefix: "/notify/v1" });
  await app.register(speedtestRoutes, { prefix: "/speedtest" });
  if (testAdmin) await app.register(testAdminRoutes, { prefix: "/__test" });
  const stopAnnouncing = announceAccountChanges(store, live);
  const stopFeed = options.demoFeed ? startNotificationFeed(store, live) : () => {};
  app.addHook("onClose", async () => {
    stopAnnouncing();
    stopFeed();
  });

  await app.ready();
  return { app, store, close: () => app.close() };
}

export async function startServer(options: ServerOptions): Promise<RunningServer> {
  const host = options.host ?? DEFAULT_HOST;
  if (!isLoopbackHost(host)) throw new Error(`refusing to listen on non-loopback host ${host}`);
  let origin = "";
  const { app, store } = await buildService(options, () => origin);
  await app.listen({ port: options.port, host });
  const { port } = app.server.address() as AddressInfo;
  origin = `http://${host.includes(":") ? `[${host}]` : host}:${port}`;

  return {
    host,
    port,
    origin,
    store,
    close: () => app.close(),
  };
}
