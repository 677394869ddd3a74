import { NOTIFY_TOKEN_PATH } from "../lib/apiPaths";
import { ApiError, apiPost, notifyServiceRequest, type NotifyMethod } from "../lib/bridge";
import { isRecord } from "../lib/serviceText";
import { asNotifyToken, type NotifyToken } from "./token";

export type { NotifyMethod };

export const NOTIFY_UNREACHABLE = "Bildirim servisine ulaşılamadı.";

/** A new notification token; null while the service has notifications switched off (503). */
export async function fetchNotifyToken(): Promise<NotifyToken | null> {
  let reply: unknown;
  try {
    reply = await apiPost(NOTIFY_TOKEN_PATH);
  } catch (err) {
    if (err instanceof ApiError && err.status === 503) return null;
    throw err;
  }
  const token = asNotifyToken(reply);
  if (!token) throw new Error("the notification token reply is not a token");
  return token;
}

function failureStatus(failure: unknown): number | undefined {
  if (typeof failure !== "string") return undefined;
  try {
    const parsed: unknown = JSON.parse(failure);
    return isRecord(parsed) && typeof parsed.status === "number" ? parsed.status : undefined;
  } catch {
    return undefined;
  }
}

/**
 * One request to the notification service's REST side through the back end.
 * Every failure becomes the same user text; only the HTTP status survives,
 * for the caller's 401 handling.
 */
export async function notifyRequest<T = unknown>(
  token: NotifyToken,
  method: NotifyMethod,
  path: string,
  body?: unknown,
): Promise<T> {
  try {
    return await notifyServiceRequest<T>(method, path, token.accessToken, body);
  } catch (failure) {
    throw new ApiError(NOTIFY_UNREACHABLE, failureStatus(failure));
  }
}
