import type { FastifyPluginAsync } from "fastify";
import type { LiveConnections } from "./routes/notify-live.js";
import type { SendGate } from "./routes/mail-send.js";
import type { UpdateControl } from "./routes/update.js";
import type { Store } from "./store/store.js";

// What every route plugin reaches through its Fastify instance (decorated once, on the root).
declare module "fastify" {
  interface FastifyInstance {
    store: Store;
    /** The notification service's live sockets. */
    live: LiveConnections;
    /** Folder for file-backed features (mail attachments); undefined keeps them in a temporary folder. */
    dataDir: string | undefined;
    /** The service's own origin, e.g. http://127.0.0.1:47600 (known once it listens). */
    origin(): string;
    /** What the update endpoint offers; set through the test control. */
    updates: UpdateControl;
    /** Holds and releases mail sends for the test control. */
    mailSends: SendGate;
  }
}

/** A file of routes, mounted by its parent under a prefix. */
export type RoutePlugin = FastifyPluginAsync;
