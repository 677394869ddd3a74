import cookie from "@fastify/cookie";
import websocket from "@fastify/websocket";
import Fastify, { type FastifyError, type FastifyInstance, type FastifyReply, type FastifyRequest } from "fastify";
import type { AddressInfo } from "node:net";
import { startNotificationFeed } from "./demo/notification-feed.js";
import { HttpError, JSON_BODY_LIMIT, sendError } from "./http/json.js";
import { announceAccountChanges } from "./routes/account-events.js";
import { FEATURE_ROUTES } from "./routes/index.js";
import { LiveConnections } from "./routes/notify-live.js";
import { registerTestAdminAccountRoutes } from "./routes/test-admin-account.js";
import { registerTestAdminDownloadRoutes } from "./routes/test-admin-download.js";
import { registerTestAdminHostileRoutes } from "./routes/test-admin-hostile.js";
import { registerTestAdminMailRoutes } from "./routes/test-admin-mail.js";
import { registerTestAdminNotifyRoutes } from "./routes/test-admin-notify.js";
import { registerTestAdminUpdateRoutes } from "./routes/test-admin-update.js";
import { registerTestAdminRoutes } from "./routes/test-admin.js";
import type { ServiceContext } from "./service-context.js";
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
  if (error.code === "FST_ERR_CTP_BODY_TOO_LARGE") return sendError(reply, 413, "PAYLOAD_TOO_LARGE", "İstek gövdesi çok büyük.");
  // What the framework refuses before a handler runs (a bad Content-Length, say) is the client's fault.
  if (error.statusCode !== undefined && error.statusCode >= 400 && error.statusCode < 500) {
    return sendError(reply, 400, "INVALID_REQUEST");
  }
  console.error("devservice: handler failed:", error);
  sendError(reply, 500, "INTERNAL_ERROR");
}

export async function startServer(options: ServerOptions): Promise<RunningServer> {
  const host = options.host ?? DEFAULT_HOST;
  if (!isLoopbackHost(host)) throw new Error(`refusing to listen on non-loopback host ${host}`);

  const store = await Store.create();
  const live = new LiveConnections(store);
  const closeHooks: (() => void | Promise<void>)[] = [];
  let origin = "";
  const ctx: ServiceContext = {
    store,
    dataDir: options.dataDir,
    live,
    origin: () => origin,
    onClose: (hook) => closeHooks.push(hook),
  };

  const app = Fastify({
    logger: false,
    bodyLimit: JSON_BODY_LIMIT,
    // A GET route answers HEAD with 405, as every other method it does not have.
    exposeHeadRoutes: false,
    // Idle keep-alive connections would otherwise hold the close open.
    forceCloseConnections: true,
    // A path with a broken percent-escape names nothing here.
    frameworkErrors: (error, _request, reply) =>
      error.code === "FST_ERR_BAD_URL" ? sendError(reply, 404, "NOT_FOUND") : sendError(reply, 400, "INVALID_REQUEST"),
  });
  await app.register(cookie);
  await app.register(websocket, {
    preClose(done) {
      live.stop();
      done();
    },
  });
  // Bodies reach handlers as text, whatever their content type; handlers that want JSON parse it.
  app.removeAllContentTypeParsers();
  app.addContentTypeParser("*", { parseAs: "string" }, (_request, body, done) => done(null, body));
  app.setNotFoundHandler((request, reply) => notFound(app, request, reply));
  app.setErrorHandler((error: FastifyError, _request, reply) => onError(error, reply));
  if (options.log) {
    app.addHook("onResponse", (request, reply, done) => {
      console.error(`${request.method} ${request.url} ${reply.statusCode} ${Math.round(reply.elapsedTime)}ms`);
      done();
    });
  }

  for (const register of FEATURE_ROUTES) register(app, ctx);
  if (options.testAdmin) {
    registerTestAdminRoutes(app, ctx);
    registerTestAdminAccountRoutes(app, ctx);
    registerTestAdminNotifyRoutes(app, ctx);
    registerTestAdminMailRoutes(app, ctx);
    registerTestAdminDownloadRoutes(app, ctx);
    registerTestAdminUpdateRoutes(app, ctx);
    registerTestAdminHostileRoutes(app, ctx);
  }
  closeHooks.push(announceAccountChanges(store, live));
  if (options.demoFeed) closeHooks.push(startNotificationFeed(store, live));

  await app.listen({ port: options.port, host });
  const { port } = app.server.address() as AddressInfo;
  origin = `http://${host.includes(":") ? `[${host}]` : host}:${port}`;

  return {
    host,
    port,
    origin,
    store,
    close: async () => {
      for (const hook of closeHooks) await hook();
      await app.close();
    },
  };
}
