import type { FastifyInstance } from "fastify";
import type { LiveConnections } from "./routes/notify-live.js";
import type { Store } from "./store/store.js";

/** What every route file gets when it registers its routes. */
export interface ServiceContext {
  store: Store;
  /** Folder for file-backed features (mail attachments, update packages); undefined keeps them in a temporary folder or in memory. */
  dataDir: string | undefined;
  /** The notification service's live sockets. */
  live: LiveConnections;
  /** The service's own origin, e.g. http://127.0.0.1:47600 (known once it listens). */
  origin(): string;
  /** Runs when the server closes: for resources the HTTP server does not own (timers). */
  onClose(hook: () => void | Promise<void>): void;
}

export type RouteRegistrar = (app: FastifyInstance, ctx: ServiceContext) => void;
