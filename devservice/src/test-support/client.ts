import { startServer, type RunningServer } from "../server.js";

export interface Reply {
  status: number;
  body: unknown;
  setCookies: string[];
}

/**
 * Talks to the service the way the app does: keeps velto_session/velto_device
 * from Set-Cookie (an empty value clears one) and sends them back.
 */
export class AppClient {
  readonly cookies = new Map<string, string>();

  constructor(private readonly origin: string) {}

  /** One request with the kept cookies; Set-Cookie of the answer is taken in. */
  async fetch(method: string, path: string, init: { headers?: Record<string, string>; body?: string | FormData } = {}): Promise<Response> {
    const headers: Record<string, string> = { ...init.headers };
    const cookie = [...this.cookies].map(([k, v]) => `${k}=${v}`).join("; ");
    if (cookie) headers.cookie = cookie;
    const res = await fetch(this.origin + path, { method, headers, body: init.body });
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
    return { status: res.status, body: text === "" ? null : (JSON.parse(text) as unknown), setCookies: res.headers.getSetCookie() };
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

/** Starts a service on a free port for one test file. */
export async function withServer(options: { testAdmin?: boolean } = {}): Promise<RunningServer> {
  return startServer({ port: 0, testAdmin: options.testAdmin ?? true });
}
