import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { HttpError, sendError } from "./http/json.js";
import { Router } from "./http/router.js";
import { FEATURE_ROUTES } from "./routes/index.js";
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

/** The service holds demo secrets and test controls; it never listens beyond this machine. */
export function isLoopbackHost(host: string): boolean {
  return host === "localhost" || host === "::1" || /^127(\.\d{1,3}){3}$/.test(host);
}

async function handle(router: Router, req: IncomingMessage, res: ServerResponse): Promise<void> {
  const url = new URL(req.url ?? "/", "http://localhost");
  const match = router.match(req.method ?? "GET", url.pathname);
  if (match.kind === "not-found") return sendError(res, 404, "NOT_FOUND");
  if (match.kind === "method-not-allowed") {
    res.setHeader("Allow", match.allowed.join(", "));
    return sendError(res, 405, "METHOD_NOT_ALLOWED");
  }
  try {
    await match.handler({ req, res, params: match.params, url });
  } catch (err) {
    if (res.headersSent) {
      res.destroy();
      return;
    }
    if (err instanceof HttpError) {
      for (const [name, value] of Object.entries(err.headers)) res.setHeader(name, value);
      return sendError(res, err.status, err.code, err.userMessage);
    }
    console.error("devservice: handler failed:", err);
    sendError(res, 500, "INTERNAL_ERROR");
  }
}

export async function startServer(options: ServerOptions): Promise<RunningServer> {
  const host = options.host ?? DEFAULT_HOST;
  if (!isLoopbackHost(host)) throw new Error(`refusing to listen on non-loopback host ${host}`);

  const store = await Store.create();
  const closeHooks: (() => void | Promise<void>)[] = [];
  const ctx: ServiceContext = { store, dataDir: options.dataDir, onClose: (hook) => closeHooks.push(hook) };
  const router = new Router();
  for (const register of FEATURE_ROUTES) register(router, ctx);
  if (options.testAdmin) registerTestAdminRoutes(router, ctx);

  const server = createServer((req, res) => {
    const started = Date.now();
    if (options.log) {
      res.on("finish", () => console.error(`${req.method} ${req.url} ${res.statusCode} ${Date.now() - started}ms`));
    }
    void handle(router, req, res);
  });
  server.on("upgrade", (req, socket, head) => {
    const url = new URL(req.url ?? "/", "http://localhost");
    const upgrade = router.matchUpgrade(url.pathname);
    if (!upgrade) {
      socket.end("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n");
      return;
    }
    upgrade.handler(req, socket, head, upgrade.params);
  });

  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(options.port, host, () => {
      server.off("error", reject);
      resolve();
    });
  });
  const { port } = server.address() as AddressInfo;
  const origin = `http://${host.includes(":") ? `[${host}]` : host}:${port}`;

  return {
    host,
    port,
    origin,
    store,
    close: async () => {
      const closed = new Promise<void>((resolve, reject) => server.close((err) => (err ? reject(err) : resolve())));
      // Idle keep-alive connections would otherwise hold the close open.
      server.closeAllConnections();
      for (const hook of closeHooks) await hook();
      await closed;
    },
  };
}
