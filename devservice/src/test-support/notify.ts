import assert from "node:assert/strict";
import type * as wire from "@velto/wire";
import WebSocket from "ws";
import { AppClient, IHSAN, loginBody, ZEYNEP, type Reply } from "./client.js";

export type TokenReply = wire.NotifyTokenReply;

export type Item = wire.Notification;

export interface Page {
  notifications: Item[];
  next_cursor: string | null;
}

/** A direct sign-in (İhsan by default), as the app does it. */
export async function signIn(origin: string, who: { address: string; password: string } = IHSAN): Promise<AppClient> {
  const app = new AppClient(origin);
  const res = await app.post("/api/auth/login", loginBody(who.address, who.password));
  assert.equal(res.status, 200, `sign-in of ${who.address}`);
  return app;
}

export async function notifyToken(app: AppClient): Promise<TokenReply> {
  const res = await app.post("/api/notify/token");
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body as TokenReply;
}

/** Calls the notification service's REST side with a bearer token, as the app's proxy command does. */
export class NotifyClient {
  constructor(
    private readonly origin: string,
    public token: string,
  ) {}

  async request(method: string, path: string, body?: unknown, authorization = `Bearer ${this.token}`): Promise<Reply> {
    const headers: Record<string, string> = { authorization };
    if (body !== undefined) headers["content-type"] = "application/json";
    const res = await fetch(`${this.origin}/notify${path}`, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text === "" ? null : (JSON.parse(text) as unknown), setCookies: [] };
  }

  async ok<T>(method: string, path: string, body?: unknown): Promise<T> {
    const res = await this.request(method, path, body);
    assert.ok(res.status >= 200 && res.status < 300, `${method} ${path}: ${res.status} ${JSON.stringify(res.body)}`);
    return res.body as T;
  }

  async unread(): Promise<number> {
    return (await this.ok<{ unread_count: number }>("GET", "/v1/notifications/unread-count")).unread_count;
  }

  /** Every listed notification, page by page. */
  async all(): Promise<Item[]> {
    const items: Item[] = [];
    let cursor: string | null = null;
    do {
      const path: string = `/v1/notifications?limit=30${cursor === null ? "" : `&cursor=${encodeURIComponent(cursor)}`}`;
      const page: Page = await this.ok<Page>("GET", path);
      items.push(...page.notifications);
      cursor = page.next_cursor;
    } while (cursor !== null);
    return items;
  }
}

/** Zeynep's sign-in from a new device, approved through the test control (her phone). */
export async function signInZeynep(origin: string): Promise<AppClient> {
  const app = new AppClient(origin);
  const pending = await app.post("/api/auth/login/new-device", {
    identifier: ZEYNEP.address,
    password: ZEYNEP.password,
    clientName: "Velto Panel",
  });
  const { approvalId } = pending.body as { approvalId: string };
  assert.equal((await app.post(`/__test/approvals/${approvalId}/approve`)).status, 200);
  assert.deepEqual((await app.get(`/api/auth/login/approval/${approvalId}`)).body, { status: "APPROVED" });
  return app;
}

/** A signed-in app (İhsan's unless given) with a token and a registered installation: all the live connection needs. */
export async function notifySession(origin: string, signedIn?: AppClient) {
  const app = signedIn ?? (await signIn(origin));
  const token = await notifyToken(app);
  const notify = new NotifyClient(origin, token.accessToken);
  const { id } = await notify.ok<{ id: number }>("POST", "/v1/devices/register", {
    installation_id: token.device.installationId,
    platform: "linux",
    name: token.device.name,
  });
  return { app, token, notify, deviceId: id };
}

export interface Message {
  type: string;
  [key: string]: unknown;
}

/** A WebSocket client that queues the frames it gets, for tests to take one by one. */
export class LiveClient {
  private readonly queue: Message[] = [];
  private waiter: (() => void) | undefined;
  readonly closed: Promise<{ code: number; reason: string }>;

  private constructor(readonly socket: WebSocket) {
    socket.on("message", (data) => {
      // A frame that is not JSON (the test control can send one) is queued as its text.
      const text = data.toString();
      let message: Message;
      try {
        message = JSON.parse(text) as Message;
      } catch {
        message = { type: "", text };
      }
      this.queue.push(message);
      this.waiter?.();
    });
    this.closed = new Promise((resolve) =>
      socket.on("close", (code, reason) => resolve({ code, reason: reason.toString() })),
    );
  }

  static async open(url: string): Promise<LiveClient> {
    const socket = new WebSocket(url);
    const client = new LiveClient(socket);
    await new Promise<void>((resolve, reject) => {
      socket.once("open", () => resolve());
      socket.once("error", reject);
    });
    return client;
  }

  /** Opens and authenticates; answers the client after "auth_ok", with "sync" and "sync_complete" taken. */
  static async live(token: TokenReply, deviceId: number, lastId: number | null = null) {
    const client = await LiveClient.open(token.wsUrl);
    client.send({ type: "auth", access_token: token.accessToken, device_id: deviceId, last_notification_id: lastId });
    assert.equal((await client.next()).type, "auth_ok");
    const sync = await client.next();
    const complete = await client.next();
    assert.deepEqual([sync.type, complete.type], ["sync", "sync_complete"]);
    return { client, sync: sync.notifications as Item[], unread: complete.unread_count as number };
  }

  send(message: unknown): void {
    this.socket.send(typeof message === "string" ? message : JSON.stringify(message));
  }

  // The limits below only end waits that would never finish; on a busy machine
  // a frame can take seconds to arrive.
  async next(timeoutMs = 30_000): Promise<Message> {
    const deadline = Date.now() + timeoutMs;
    while (this.queue.length === 0) {
      const left = deadline - Date.now();
      if (left <= 0) throw new Error("no message arrived");
      await new Promise<void>((resolve) => {
        const timer = setTimeout(resolve, left);
        this.waiter = () => {
          clearTimeout(timer);
          resolve();
        };
      });
      this.waiter = undefined;
    }
    return this.queue.shift()!;
  }

  /** Nothing more arrives within a short while. */
  async silent(ms = 150): Promise<void> {
    await new Promise((resolve) => setTimeout(resolve, ms));
    assert.deepEqual(this.queue, []);
  }

  /** The code the service closed the socket with; fails when it stays open. */
  async closeCode(timeoutMs = 30_000): Promise<number> {
    let timer: NodeJS.Timeout | undefined;
    const timeout = new Promise<never>((_, reject) => {
      timer = setTimeout(() => reject(new Error("the socket stayed open")), timeoutMs);
    });
    try {
      return (await Promise.race([this.closed, timeout])).code;
    } finally {
      clearTimeout(timer);
    }
  }

  close(): Promise<{ code: number; reason: string }> {
    this.socket.close(1000);
    return this.closed;
  }
}
