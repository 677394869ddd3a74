import { ApiError } from "../lib/bridge";

export const PROFILE_SIGNAL_TOPICS = ["velto_id.profile", "velto_id.account", "velto_id.devices"] as const;

/**
 * Reloads the profile after a profile signal. A 401 means the service ended the
 * session elsewhere, so the user is signed out; any other failure keeps the profile.
 */
export async function refreshProfileAfterSignal(
  refreshMe: () => Promise<void>,
  logout: () => Promise<void>,
): Promise<void> {
  try {
    await refreshMe();
  } catch (err) {
    if (err instanceof ApiError && err.status === 401) await logout();
  }
}
