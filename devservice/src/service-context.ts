import type { Router } from "./http/router.js";
import type { Store } from "./store/store.js";

/** What every route file gets when it registers its routes. */
export interface ServiceContext {
  store: Store;
  /** Folder for file-backed features (uploaded pictures, update packages); undefined keeps all in memory. */
  dataDir: string | undefined;
  /** Runs when the server closes: for resources the HTTP server does not own (WebSocket servers, timers). */
  onClose(hook: () => void | Promise<void>): void;
}

export type RouteRegistrar = (router: Router, ctx: ServiceContext) => void;
