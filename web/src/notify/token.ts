import type * as wire from "@velto/wire";
import { isRecord } from "../lib/serviceText";

/** Reply of POST /notify/token, once asNotifyToken has checked it. */
export type NotifyToken = wire.NotifyTokenReply;

/** A token with this many seconds or fewer left is renewed before use. */
export const TOKEN_RENEWAL_MARGIN_S = 60;

export function isTokenFresh(token: NotifyToken, nowMs: number): boolean {
  return token.expiresAt - nowMs / 1000 > TOKEN_RENEWAL_MARGIN_S;
}

export function asNotifyToken(value: unknown): NotifyToken | null {
  if (!isRecord(value) || !isRecord(value.device)) return null;
  const { accessToken, expiresAt, wsUrl, device } = value;
  if (typeof accessToken !== "string" || accessToken === "") return null;
  if (typeof expiresAt !== "number" || !Number.isFinite(expiresAt)) return null;
  if (typeof wsUrl !== "string") return null;
  if (typeof device.installationId !== "string" || typeof device.name !== "string") return null;
  return { accessToken, expiresAt, wsUrl, device: { installationId: device.installationId, name: device.name } };
}
