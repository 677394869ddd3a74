import type {} from "@fastify/websocket";
import type { Duplex } from "node:stream";
import type { RawData, WebSocket } from "ws";
import { sendError } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";
import { notificationView, type NotificationRecord, type NotifyToken } from "../store/notify-records.js";
import type { Store } from "../store/store.js";

/** Where the token reply sends the client for its live connection. */
export const LIVE_PATH = "/notify/v1/ws";
/** The same, inside the /notify/v1 plugin. */
const LIVE_ROUTE = "/ws";

/** Close codes the client reacts to: retry, renew the token, register again. */
export const CLOSE_BAD_AUTH = 4001;
export const CLOSE_TOKEN_EXPIRED = 4002;
export const CLOSE_NOT_REGISTERED = 4003;
const CLOSE_GOING_AWAY = 1001;
/** How long a closing socket may take over its close handshake when the service stops. */
const STOP_GRACE_MS = 1000;

/** The changes a "state" message tells the other clients about. */
/** Where new connections stop (for the test control): nowhere, before the upgrade, or at "auth". */
export type HandshakeHold = "none" | "upgrade" | "auth";

export interface StateChange {
  read_ids?: number[];
  archived_ids?: number[];
  read_all?: boolean;
}

interface Connection {
  socket: WebSocket;
  /** Set once "auth" succeeded; until then nothing is pushed. */
  auth?: { accountAddress: string; token: NotifyToken; registrationId: number; since: string };
  /** Pushed on this connection, not acknowledged yet. */
  unacked: Set<number>;
  expiryTimer?: NodeJS.Timeout;
}

/** A notification id as the client may send it back: a positive integer or its decimal text. */
export function parseNotificationId(value: unknown): number | null {
  if (typeof value === "number") return Number.isSafeInteger(value) && value > 0 ? value : null;
  if (typeof value === "string" && /^[1-9]\d{0,15}$/.test(value)) return Number(value);
  return null;
}

/**
 * The live side of the notification service: each socket authenticates with a
 * token and its device registration, catches up on what it missed, then gets
 * pushes, state changes and signals for its account.
 */
export class LiveConnections {
  private readonly connections = new Set<Connection>();
  /** Set by the test control; connections caught by it stay stuck after it is lifted. */
  handshakeHold: HandshakeHold = "none";
  /** Connections whose upgrade was never answered, dropped only when the service stops. */
  private readonly heldUpgrades = new Set<Duplex>();

  constructor(private readonly store: Store) {
    store.events.on("reset", this.onReset);
  }

  // The tokens behind every authenticated socket are gone with the reset.
  private readonly onReset = () => {
    this.handshakeHold = "none";
    for (const conn of this.connections) if (conn.auth) this.end(conn, CLOSE_TOKEN_EXPIRED, "token expired");
  };

  /** Keeps a connection whose upgrade request is left unanswered. */
  holdUpgrade(socket: Duplex): void {
    this.heldUpgrades.add(socket);
    socket.once("close", () => this.heldUpgrades.delete(socket));
  }

  accept(socket: WebSocket): void {
    const conn: Connection = { socket, unacked: new Set() };
    this.connections.add(conn);
    socket.on("message", (data, isBinary) => this.onMessage(conn, data, isBinary));
    socket.on("close", () => this.forget(conn));
  }

  private forget(conn: Connection): void {
    this.connections.delete(conn);
    clearTimeout(conn.expiryTimer);
  }

  private end(conn: Connection, code: number, reason: string): void {
    this.forget(conn);
    conn.socket.close(code, reason);
  }

  private send(conn: Connection, message: object): void {
    if (conn.socket.readyState === conn.socket.OPEN) conn.socket.send(JSON.stringify(message));
  }

  // Frames that are not JSON objects with a known type are ignored, like the client does.
  private onMessage(conn: Connection, data: RawData, isBinary: boolean): void {
    if (isBinary) return;
    let message: unknown;
    try {
      message = JSON.parse(data.toString());
    } catch {
      return;
    }
    if (typeof message !== "object" || message === null || Array.isArray(message)) return;
    const fields = message as Record<string, unknown>;
    if (fields.type === "auth" && !conn.auth) {
      if (this.handshakeHold !== "auth") this.authenticate(conn, fields);
    } else if (fields.type === "ack" && conn.auth) {
      const id = parseNotificationId(fields.notification_id);
      if (id !== null) conn.unacked.delete(id);
    }
  }

  private authenticate(conn: Connection, message: Record<string, unknown>): void {
    const check = this.store.notify.checkToken(
      typeof message.access_token === "string" ? message.access_token : undefined,
    );
    if (check.kind === "unknown") return this.end(conn, CLOSE_BAD_AUTH, "invalid token");
    if (check.kind === "expired") return this.end(conn, CLOSE_TOKEN_EXPIRED, "token expired");
    const { token } = check;
    const deviceId = parseNotificationId(message.device_id);
    const registration = deviceId === null ? undefined : this.store.notify.registration(token.accountAddress, deviceId);
    if (!registration) return this.end(conn, CLOSE_NOT_REGISTERED, "device not registered");

    conn.auth = {
      accountAddress: token.accountAddress,
      token,
      registrationId: registration.id,
      since: new Date().toISOString(),
    };
    conn.expiryTimer = setTimeout(
      () => this.end(conn, CLOSE_TOKEN_EXPIRED, "token expired"),
      token.expiresAtMs - Date.now(),
    );
    this.send(conn, { type: "auth_ok" });
    // A client without a last id has an empty list, so everything is news to it.
    const missed = this.store.notify.newerThan(token.accountAddress, parseNotificationId(message.last_notification_id));
    this.send(conn, { type: "sync", notifications: missed.map(notificationView) });
    this.send(conn, { type: "sync_complete", unread_count: this.store.notify.unreadCount(token.accountAddress) });
  }

  private live(accountAddress: string): Connection[] {
    return [...this.connections].filter((c) => c.auth?.accountAddress === accountAddress);
  }

  /** Pushes a new notification to its account's sockets; answers how many got it. */
  deliver(record: NotificationRecord): number {
    const targets = this.live(record.accountAddress);
    for (const conn of targets) {
      conn.unacked.add(record.id);
      this.send(conn, { type: "notification", notification: notificationView(record) });
    }
    return targets.length;
  }

  /** Tells the account's sockets the unread count and what was read or went away. */
  state(accountAddress: string, change: StateChange): number {
    const targets = this.live(accountAddress);
    const message = { type: "state", unread_count: this.store.notify.unreadCount(accountAddress), ...change };
    for (const conn of targets) this.send(conn, message);
    return targets.length;
  }

  signal(accountAddress: string, topic: string): number {
    const targets = this.live(accountAddress);
    for (const conn of targets) this.send(conn, { type: "signal", topic });
    return targets.length;
  }

  /** Sends `text` as it is (JSON or not) to the account's sockets, for tests of what a client does with it. */
  sendRaw(accountAddress: string, text: string): number {
    const targets = this.live(accountAddress);
    for (const conn of targets) if (conn.socket.readyState === conn.socket.OPEN) conn.socket.send(text);
    return targets.length;
  }

  close(accountAddress: string, code: number, reason = ""): number {
    const targets = this.live(accountAddress);
    for (const conn of targets) this.end(conn, code, reason);
    return targets.length;
  }

  /** Expires the account's tokens now; sockets that authenticated with one of them close with 4002. */
  expireTokens(accountAddress: string): { expired: number; closed: number } {
    const expired = new Set(this.store.notify.expireTokens(accountAddress));
    let closed = 0;
    for (const conn of this.live(accountAddress)) {
      if (conn.auth && expired.has(conn.auth.token)) {
        this.end(conn, CLOSE_TOKEN_EXPIRED, "token expired");
        closed++;
      }
    }
    return { expired: expired.size, closed };
  }

  /** The authenticated sockets, for the test control. */
  list() {
    return [...this.connections].flatMap((c) =>
      c.auth
        ? [
            {
              address: c.auth.accountAddress,
              deviceId: c.auth.registrationId,
              since: c.auth.since,
              unacked: [...c.unacked],
            },
          ]
        : [],
    );
  }

  /** Closes every socket as the service stops; one that does not finish its handshake in time is dropped. */
  stop(): void {
    this.store.events.off("reset", this.onReset);
    for (const socket of this.heldUpgrades) socket.destroy();
    for (const conn of [...this.connections]) {
      this.end(conn, CLOSE_GOING_AWAY, "service stopping");
      setTimeout(() => conn.socket.terminate(), STOP_GRACE_MS).unref();
    }
  }
}

export const liveRoutes: RoutePlugin = async (app) => {
  const { live } = app;
  app.route({
    method: "GET",
    url: LIVE_ROUTE,
    // While the test control holds upgrades the request is never answered: done is not called.
    preHandler: (request, _reply, done) => {
      if (live.handshakeHold === "upgrade") live.holdUpgrade(request.raw.socket);
      else done();
    },
    handler: (_request, reply) => sendError(reply, 426, "UPGRADE_REQUIRED"),
    wsHandler: (socket) => live.accept(socket),
  });
};
