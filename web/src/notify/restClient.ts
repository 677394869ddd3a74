import type * as wire from "@velto/wire";
import { ApiError } from "../lib/bridge";
import type { ClientView, RegistrationId } from "./clientView";
import { isNotificationId } from "./ids";
import { isRecord } from "../lib/serviceText";
import { readUnreadCount } from "./incoming";
import { fetchNotifyToken, notifyRequest, type NotifyMethod } from "./notifyApi";
import { isTokenFresh, type NotifyToken } from "./token";

/** The installation registers as this platform. */
export const DEVICE_PLATFORM = "linux";

export const NOTIFY_DISABLED = "NOTIFY_DISABLED";

/** The service's REST side; it keeps the token and this installation's registration. */
export function createRestClient(view: Pick<ClientView, "setUnread">) {
  let cachedToken: NotifyToken | null = null;
  let registrationId: RegistrationId | null = null;

  /** The cached token unless it is close to expiry; null while the service is off (never cached as an answer). */
  async function getNotifyToken(force: boolean): Promise<NotifyToken | null> {
    const cached = cachedToken;
    if (!force && cached && isTokenFresh(cached, Date.now())) return cached;
    const token = await fetchNotifyToken();
    cachedToken = token;
    return token;
  }

  /** A service call with the token; a 401 is repaired once by a forced renewal. */
  async function requestWithToken<T = unknown>(method: NotifyMethod, path: string, body?: unknown): Promise<T> {
    const token = await getNotifyToken(false);
    if (!token) throw new Error(NOTIFY_DISABLED);
    try {
      return await notifyRequest<T>(token, method, path, body);
    } catch (err) {
      if (!(err instanceof ApiError && err.status === 401)) throw err;
      const renewed = await getNotifyToken(true);
      if (!renewed) throw err;
      return notifyRequest<T>(renewed, method, path, body);
    }
  }

  async function refreshUnread(): Promise<void> {
    const count = readUnreadCount(await requestWithToken("GET", "/v1/notifications/unread-count"));
    if (count !== null) view.setUnread(count);
  }

  /** False when there is no token to register with. */
  async function registerDevice(): Promise<boolean> {
    const token = await getNotifyToken(false);
    if (!token) return false;
    const reply = await requestWithToken("POST", "/v1/devices/register", {
      installation_id: token.device.installationId,
      platform: DEVICE_PLATFORM,
      name: token.device.name,
    } satisfies wire.NotifyDeviceBody);
    const id = isRecord(reply) ? reply.id : undefined;
    registrationId = isNotificationId(id) ? id : null;
    return true;
  }

  return { getNotifyToken, requestWithToken, refreshUnread, registerDevice, registrationId: () => registrationId };
}

export type RestClient = ReturnType<typeof createRestClient>;
