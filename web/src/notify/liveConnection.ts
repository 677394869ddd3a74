import type { NotificationId } from "../lib/types";
import {
  HANDSHAKE_TIMEOUT_MS,
  MAX_ATTEMPTS_BEFORE_AUTH_STOP,
  RECONNECT_AFTER_REREGISTRATION_MS,
  RECONNECT_AFTER_TOKEN_EXPIRED_MS,
  backoffFor,
  jitteredDelay,
} from "./backoff";
import type { ClientView } from "./clientView";
import { authMessage } from "./messages";
import type { RestClient } from "./restClient";

export const CLOSE_BAD_AUTH = 4001;
export const CLOSE_TOKEN_EXPIRED = 4002;
export const CLOSE_DEVICE_NOT_REGISTERED = 4003;
export const CLOSE_NORMAL = 1000;
/** What a connection that never opened reports; also used when the URL is refused outright. */
const CLOSE_ABNORMAL = 1006;

export interface LiveDeps {
  rest: Pick<RestClient, "getNotifyToken" | "registerDevice" | "registrationId">;
  /** The greatest notification id known, named when the connection authenticates. */
  highestId: () => NotificationId | null;
  /** Handles one frame of `socket`. */
  onFrame: (data: unknown, socket: WebSocket) => void;
}

/**
 * The one WebSocket to the notification service: authenticates it, reconnects
 * with jittered backoff and reacts to the service's close codes. At most one
 * socket is open at any time.
 */
export function createLiveConnection(view: Pick<ClientView, "setConnected">, deps: LiveDeps) {
  let socket: WebSocket | null = null;
  let stopped = false;
  let attempts = 0;
  let reconnectTimer: ReturnType<typeof setTimeout> | null = null;
  /** Pending while the current socket has not been accepted yet. */
  let handshakeTimer: ReturnType<typeof setTimeout> | null = null;

  function cancelReconnect() {
    if (reconnectTimer !== null) clearTimeout(reconnectTimer);
    reconnectTimer = null;
  }

  function cancelHandshakeTimer() {
    if (handshakeTimer !== null) clearTimeout(handshakeTimer);
    handshakeTimer = null;
  }

  /**
   * The socket was not accepted in time: it is dropped and retried like a
   * connection that failed. A service that answers nothing may not answer
   * the close either, so the socket's own events are no longer heard and its
   * close event, however late, cannot start a second connection.
   */
  function abandonHandshake(stalled: WebSocket): void {
    handshakeTimer = null;
    if (socket !== stalled) return;
    socket = null;
    stalled.onopen = null;
    stalled.onmessage = null;
    stalled.onclose = null;
    stalled.close();
    void onClose(CLOSE_ABNORMAL);
  }

  function scheduleReconnect(delay?: number): void {
    if (stopped) return;
    const backoff = backoffFor(attempts);
    attempts += 1;
    cancelReconnect();
    reconnectTimer = setTimeout(
      () => {
        reconnectTimer = null;
        void connectLive();
      },
      delay ?? jitteredDelay(backoff, Math.random()),
    );
  }

  async function onClose(code: number): Promise<void> {
    view.setConnected(false);
    // Also the close that follows the unmount's own close.
    if (stopped) return;

    if (code === CLOSE_TOKEN_EXPIRED) {
      try {
        await deps.rest.getNotifyToken(true);
      } catch {
        return;
      }
      scheduleReconnect(RECONNECT_AFTER_TOKEN_EXPIRED_MS);
    } else if (code === CLOSE_DEVICE_NOT_REGISTERED) {
      let registered: boolean;
      try {
        registered = await deps.rest.registerDevice();
      } catch {
        stopped = true;
        return;
      }
      if (registered) scheduleReconnect(RECONNECT_AFTER_REREGISTRATION_MS);
    } else if (code === CLOSE_BAD_AUTH && attempts >= MAX_ATTEMPTS_BEFORE_AUTH_STOP) {
      stopped = true;
    } else {
      scheduleReconnect();
    }
  }

  /** Opens the socket when the client may; resolves once it exists or the attempt ended without one. */
  async function connectLive(): Promise<void> {
    if (stopped) return;
    let token;
    try {
      token = await deps.rest.getNotifyToken(false);
    } catch {
      return;
    }
    if (!token || deps.rest.registrationId() === null) return;
    // The wait for the token may have seen an unmount, or an `online` event that
    // connected meanwhile.
    if (stopped || socket !== null) return;

    let opened: WebSocket;
    try {
      opened = new WebSocket(token.wsUrl);
    } catch {
      // A URL the page may not connect to (the content-security policy) or
      // cannot parse fails here rather than with a close event; it is retried
      // like any connection that failed.
      void onClose(CLOSE_ABNORMAL);
      return;
    }
    socket = opened;
    const accessToken = token.accessToken;
    cancelHandshakeTimer();
    handshakeTimer = setTimeout(() => abandonHandshake(opened), HANDSHAKE_TIMEOUT_MS);

    opened.onopen = () => {
      opened.send(authMessage(accessToken, deps.rest.registrationId(), deps.highestId()));
    };
    opened.onmessage = (event: MessageEvent) => deps.onFrame(event.data, opened);
    opened.onclose = (event: CloseEvent) => {
      if (socket === opened) {
        socket = null;
        cancelHandshakeTimer();
      }
      void onClose(event.code);
    };
  }

  /** The system is back online: reconnect at once instead of waiting out the backoff. */
  function handleOnline(): void {
    if (socket !== null || stopped || deps.rest.registrationId() === null) return;
    cancelReconnect();
    attempts = 0;
    void connectLive();
  }

  function stop(): void {
    stopped = true;
    cancelReconnect();
    cancelHandshakeTimer();
    const closing = socket;
    socket = null;
    closing?.close(CLOSE_NORMAL);
  }

  return {
    connectLive,
    scheduleReconnect,
    handleOnline,
    stop,
    /** Lets a new start connect again after `stop`. */
    resume: () => void (stopped = false),
    isStopped: () => stopped,
    /** The service accepted the connection: the backoff starts over. */
    authenticated: () => {
      attempts = 0;
      cancelHandshakeTimer();
    },
  };
}
