import type { IncomingMessage, ServerResponse } from "node:http";
import type { Duplex } from "node:stream";

export type Method = "GET" | "POST" | "PATCH" | "PUT" | "DELETE";

/** What a route handler gets for one request. */
export interface RequestContext {
  req: IncomingMessage;
  res: ServerResponse;
  /** Path parameters by name, already percent-decoded. */
  params: Record<string, string>;
  url: URL;
}

export type Handler = (ctx: RequestContext) => void | Promise<void>;

/** Handler for a WebSocket upgrade (the notification service hooks in here). */
export type UpgradeHandler = (req: IncomingMessage, socket: Duplex, head: Buffer, params: Record<string, string>) => void;

interface Pattern {
  segments: string[];
  /** Literal segments count; a route with more literals wins over a parameter route. */
  literals: number;
}

interface Route {
  method: Method;
  pattern: Pattern;
  handler: Handler;
}

export type RouteMatch =
  | { kind: "found"; handler: Handler; params: Record<string, string> }
  | { kind: "method-not-allowed"; allowed: Method[] }
  | { kind: "not-found" };

function compile(path: string): Pattern {
  if (!path.startsWith("/")) throw new Error(`route path must start with "/": ${path}`);
  const segments = path.split("/").slice(1);
  return { segments, literals: segments.filter((s) => !s.startsWith(":")).length };
}

function splitPath(pathname: string): string[] | undefined {
  const parts = pathname.split("/").slice(1);
  try {
    return parts.map((p) => decodeURIComponent(p));
  } catch {
    return undefined; // malformed percent-encoding matches nothing
  }
}

function matchPattern(pattern: Pattern, parts: string[]): Record<string, string> | undefined {
  if (pattern.segments.length !== parts.length) return undefined;
  const params: Record<string, string> = {};
  for (let i = 0; i < parts.length; i++) {
    const seg = pattern.segments[i];
    const part = parts[i];
    if (seg.startsWith(":")) {
      if (part === "") return undefined;
      params[seg.slice(1)] = part;
    } else if (seg !== part) {
      return undefined;
    }
  }
  return params;
}

/**
 * A small path router: "/api/auth/login/approval/:id" style patterns. When several
 * patterns match, the one with the most literal segments wins, so
 * "/approval/pending" and "/approval/:id" can live side by side regardless of
 * the order in which feature files register them.
 */
export class Router {
  private readonly routes: Route[] = [];
  private readonly upgrades: { pattern: Pattern; handler: UpgradeHandler }[] = [];

  add(method: Method, path: string, handler: Handler): this {
    this.routes.push({ method, pattern: compile(path), handler });
    return this;
  }
  get(path: string, handler: Handler): this {
    return this.add("GET", path, handler);
  }
  post(path: string, handler: Handler): this {
    return this.add("POST", path, handler);
  }
  patch(path: string, handler: Handler): this {
    return this.add("PATCH", path, handler);
  }
  put(path: string, handler: Handler): this {
    return this.add("PUT", path, handler);
  }
  delete(path: string, handler: Handler): this {
    return this.add("DELETE", path, handler);
  }
  upgrade(path: string, handler: UpgradeHandler): this {
    this.upgrades.push({ pattern: compile(path), handler });
    return this;
  }

  match(method: string, pathname: string): RouteMatch {
    const parts = splitPath(pathname);
    if (!parts) return { kind: "not-found" };
    let best: { route: Route; params: Record<string, string> } | undefined;
    const allowed = new Set<Method>();
    let bestLiterals = -1;
    for (const route of this.routes) {
      const params = matchPattern(route.pattern, parts);
      if (!params) continue;
      // Only the most specific matching pattern decides which methods exist.
      if (route.pattern.literals > bestLiterals) {
        bestLiterals = route.pattern.literals;
        allowed.clear();
        best = undefined;
      }
      if (route.pattern.literals < bestLiterals) continue;
      allowed.add(route.method);
      if (route.method === method && !best) best = { route, params };
    }
    if (best) return { kind: "found", handler: best.route.handler, params: best.params };
    if (allowed.size > 0) return { kind: "method-not-allowed", allowed: [...allowed] };
    return { kind: "not-found" };
  }

  matchUpgrade(pathname: string): { handler: UpgradeHandler; params: Record<string, string> } | undefined {
    const parts = splitPath(pathname);
    if (!parts) return undefined;
    for (const { pattern, handler } of this.upgrades) {
      const params = matchPattern(pattern, parts);
      if (params) return { handler, params };
    }
    return undefined;
  }
}
