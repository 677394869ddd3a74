// System notifications through the standard Notification API, which the shell
// backs with the desktop's notification service.

function notificationApi(): typeof Notification | null {
  return typeof window !== "undefined" && "Notification" in window ? window.Notification : null;
}

/** True when notifications may be shown, asking the system first if needed. */
export async function ensureNotificationPermission(): Promise<boolean> {
  const api = notificationApi();
  if (!api) return false;
  if (api.permission === "granted") return true;
  try {
    return (await api.requestPermission()) === "granted";
  } catch {
    return false;
  }
}

/** Shows one notification when permission is already granted; never asks, never fails. */
export async function showSystemNotification(title: string, body: string): Promise<void> {
  try {
    const api = notificationApi();
    if (!api || api.permission !== "granted") return;
    new api(title, { body });
  } catch {
    // A refused or unavailable notification is not worth an error on screen.
  }
}
