export const BACKOFF_BASE_MS = 1000;
export const BACKOFF_CEILING_MS = 30000;
export const RECONNECT_AFTER_TOKEN_EXPIRED_MS = 0;
export const RECONNECT_AFTER_REREGISTRATION_MS = 1000;
/** Close code 4001 stops the client once this many reconnects went without an auth_ok. */
export const MAX_ATTEMPTS_BEFORE_AUTH_STOP = 3;
/**
 * How long a new socket may take from its creation to "auth_ok". A service
 * that takes the connection (or the TCP connection under it) and then answers
 * nothing would otherwise hold the client in "Bağlanıyor…" for good, and the
 * socket's close event, the only way back into the reconnect path, may never
 * come.
 */
export const HANDSHAKE_TIMEOUT_MS = 12_000;

export function backoffFor(attempts: number): number {
  return Math.min(BACKOFF_CEILING_MS, BACKOFF_BASE_MS * 2 ** attempts);
}

/** Uniform between half the backoff and the full backoff; `random` is in [0, 1). */
export function jitteredDelay(backoff: number, random: number): number {
  return backoff / 2 + (random * backoff) / 2;
}
