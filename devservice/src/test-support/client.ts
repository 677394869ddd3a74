import type { FastifyInstance } from "fastify";
import { buildService, startServer, type RunningServer, type Service } from "../server.js";

export interface Reply {
  status: number;
  body: unknown;
  setCookies: string[];
}

export interface RequestInit {
  headers?: Record<string, string>;
  body?: string | FormData;
  redirect?: "manual";
}

/**
 * One request to a service: over the network to an origin, or through
 * Fastify's inject to a service that does not listen. Either way a fetch Response.
 */
export async function request(
  target: string | FastifyInstance,
  method: string,
  path: string,
  init: RequestInit = {},
): Promise<Response> {
  if (typeof target === "string")
    return fetch(target + path, { method, headers: init.headers, body: init.body, redirect: init.redirect });
  const headers = { ...init.headers };
  let payload: string | Buffer | undefined;
  if (init.body instanceof FormData) {
    // Encoded as fetch would send it, boundary included.
    const encoded = new Response(init.body);
    headers["content-type"] = encoded.headers.get("content-type")!;
    payload = Buffer.from(await encoded.arrayBuffer());
  } else {
    payload = init.body;
    // fetch labels a text body so; the service must read it as JSON all the same.
    const labelled = Object.keys(headers).some((name) => name.toLowerCase() === "content-type");
    if (payload !== undefined && !labelled) headers["content-type"] = "text/plain;charset=UTF-8";
  }
  const res = await target.inject({ method: method as "GET", url: path, headers, payload });
  const answerHeaders = new Headers();
  for (const [name, value] of Object.entries(res.headers)) {
    if (value === undefined) continue;
    for (const one of Array.isArray(value) ? value : [value]) answerHeaders.append(name, String(one));
  }
  const noBody = method === "HEAD" || res.statusCode === 204 || res.statusCode === 304;
  return new Response(noBody ? null : res.rawPayload, { status: res.statusCode, headers: answerHeaders });
}

/**
 * Talks to the service the way the app does: keeps velto_session/velto_device
 * from Set-Cookie (an empty value clears one) and sends them back. The target
 * is the service's origin, or the service itself (through inject).
 */
export class AppClient {
  readonly cookies = new Map<string, string>();

  constructor(private readonly target: string | FastifyInstance) {}

  /** One request with the kept cookies; Set-Cookie of the answer is taken in. */
  async fetch(
    method: string,
    path: string,
    init: { headers?: Record<string, string>; body?: string | FormData } = {},
  ): Promise<Response> {
    const headers: Record<string, string> = { ...init.headers };
    const cookie = [...this.cookies].map(([k, v]) => `${k}=${v}`).join("; ");
    if (cookie) headers.cookie = cookie;
    const res = await request(this.target, method, path, { headers, body: init.body });
    for (const line of res.headers.getSetCookie()) {
      const pair = line.split(";")[0];
      const eq = pair.indexOf("=");
      const name = pair.slice(0, eq).trim();
      const value = pair.slice(eq + 1).trim();
      if (value === "") this.cookies.delete(name);
      else this.cookies.set(name, value);
    }
    return res;
  }

  async request(method: string, path: string, body?: unknown): Promise<Reply> {
    const res = await this.fetch(
      method,
      path,
      body === undefined ? {} : { headers: { "content-type": "application/json" }, body: JSON.stringify(body) },
    );
    return AppClient.reply(res);
  }

  /** A multipart/form-data request, as the app's uploads send it. */
  async form(method: string, path: string, form: FormData): Promise<Reply> {
    return AppClient.reply(await this.fetch(method, path, { body: form }));
  }

  private static async reply(res: Response): Promise<Reply> {
    const text = await res.text();
    return {
      status: res.status,
      body: text === "" ? null : (JSON.parse(text) as unknown),
      setCookies: res.headers.getSetCookie(),
    };
  }

  get(path: string): Promise<Reply> {
    return this.request("GET", path);
  }

  post(path: string, body?: unknown): Promise<Reply> {
    return this.request("POST", path, body);
  }

  patch(path: string, body?: unknown): Promise<Reply> {
    return this.request("PATCH", path, body);
  }

  delete(path: string, body?: unknown): Promise<Reply> {
    return this.request("DELETE", path, body);
  }
}

export const IHSAN = { address: "ihsan@velto.example", username: "ihsan", password: "Velto-Demo-2024" };
export const ZEYNEP = { address: "zeynep@velto.example", username: "zeynep", password: "Velto-Onay-2024" };

export function loginBody(identifier: string, password: string) {
  return { eveltoAddress: identifier, password, clientName: "Velto Panel" };
}

export function newDeviceBody(identifier: string, password: string) {
  return { identifier, password, clientName: "Velto Panel" };
}

/** A service that does not listen, for tests that only call routes (through inject). */
export async function withService(options: { testAdmin?: boolean } = {}): Promise<Service> {
  return buildService({ testAdmin: options.testAdmin ?? true });
}

/** Starts a service on a free port for one test file (for sockets, streams and the origin it names). */
export async function withServer(options: { testAdmin?: boolean } = {}): Promise<RunningServer> {
  return startServer({ port: 0, testAdmin: options.testAdmin ?? true });
}
