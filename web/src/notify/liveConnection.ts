import {
  MAX_ATTEMPTS_BEFORE_AUTH_STOP,
  RECONNECT_AFTER_REREGISTRATION_MS,
  RECONNECT_AFTER_TOKEN_EXPIRED_MS,
  backoffFor,
  jitteredDelay,
} from "./backoff";
import type { ClientView, HeldState } from "./clientState";
import { authMessage } from "./messages";
import type { RestClient } from "./restClient";

export const CLOSE_BAD_AUTH = 4001;
export const CLOSE_TOKEN_EXPIRED = 4002;
export const CLOSE_DEVICE_NOT_REGISTERED = 4003;
export const CLOSE_NORMAL = 1000;
/** What a connection that never opened reports; also used when the URL is refused outright. */
const CLOSE_ABNORMAL = 1006;

export interface LiveDeps {
  rest: Pick<RestClient, "getNotifyToken" | "registerDevice">;
  /** Handles one frame of `socket`. */
  onFrame: (data: unknown, socket: WebSocket) => void;
}

/**
 * The one WebSocket to the notification service: authenticates it, reconnects
 * with jittered backoff and reacts to the service's close codes. At most one
 * socket is open at any time.
 */
export function createLiveConnection(held: HeldState, view: ClientView, deps: LiveDeps) {
  function cancelReconnect() {
    if (held.reconnectTimer !== null) clearTimeout(held.reconnectTimer);
    held.reconnectTimer = null;
  }

  function scheduleReconnect(delay?: number): void {
    if (held.stopped) return;
    const backoff = backoffFor(held.attempts);
    held.attempts += 1;
    cancelReconnect();
    held.reconnectTimer = setTimeout(
      () => {
        held.reconnectTimer = null;
        void connectLive();
      },
      delay ?? jitteredDelay(backoff, Math.random()),
    );
  }

  async function onClose(code: number): Promise<void> {
    view.setConnected(false);
    // Also the close that follows the unmount's own close.
    if (held.stopped) return;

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
        held.stopped = true;
        return;
      }
      if (registered) scheduleReconnect(RECONNECT_AFTER_REREGISTRATION_MS);
    } else if (code === CLOSE_BAD_AUTH && held.attempts >= MAX_ATTEMPTS_BEFORE_AUTH_STOP) {
      held.stopped = true;
    } else {
      scheduleReconnect();
    }
  }

  /** Opens the socket when the client may; resolves once it exists or the attempt ended without one. */
  async function connectLive(): Promise<void> {
    if (held.stopped) return;
    let token;
    try {
      token = await deps.rest.getNotifyToken(false);
    } catch {
      return;
    }
    if (!token || held.registrationId === null) return;
    // The wait for the token may have seen an unmount, or an `online` event that
    // connected meanwhile.
    if (held.stopped || held.socket !== null) return;

    let socket: WebSocket;
    try {
      socket = new WebSocket(token.wsUrl);
    } catch {
      // A URL the page may not connect to (the content-security policy) or
      // cannot parse fails here rather than with a close event; it is retried
      // like any connection that failed.
      void onClose(CLOSE_ABNORMAL);
      return;
    }
    held.socket = socket;
    const accessToken = token.accessToken;

    socket.onopen = () => {
      socket.send(authMessage(accessToken, held.registrationId, held.highestId));
    };
    socket.onmessage = (event: MessageEvent) => deps.onFrame(event.data, socket);
    socket.onclose = (event: CloseEvent) => {
      if (held.socket === socket) held.socket = null;
      void onClose(event.code);
    };
  }

  /** The system is back online: reconnect at once instead of waiting out the backoff. */
  function handleOnline(): void {
    if (held.socket !== null || held.stopped || held.registrationId === null) return;
    cancelReconnect();
    held.attempts = 0;
    void connectLive();
  }

  function stop(): void {
    held.stopped = true;
    cancelReconnect();
    const socket = held.socket;
    held.socket = null;
    socket?.close(CLOSE_NORMAL);
  }

  return { connectLive, scheduleReconnect, handleOnline, stop };
}

export type LiveConnection = ReturnType<typeof createLiveConnection>;
