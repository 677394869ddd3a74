import type { NotificationFields } from "../store/notify-records.js";
import type { Store, StoreEvents } from "../store/store.js";
import type { LiveConnections } from "./notify-live.js";

/** Signal topics the panel's screens reload on. */
export const APPROVALS_SIGNAL = "velto_id.approvals";
export const DEVICES_SIGNAL = "velto_id.devices";
export const PROFILE_SIGNAL = "velto_id.profile";
export const ACCOUNT_SIGNAL = "velto_id.account";

/** One handler per change; the test control's session ending stays silent (a session that expired unseen). */
type Announcers = { [K in Exclude<keyof StoreEvents, "sessions-ended" | "reset">]: (...args: StoreEvents[K]) => void };

function security(
  title: string,
  body: string,
  eventType: string,
  resourceType = "device",
  resourceId: string | null = null,
): NotificationFields {
  return { title, body, category: "security", applicationId: "velto_id", resourceType, resourceId, eventType };
}

/**
 * Tells an account's live sockets about changes to its account, devices and
 * VeltoOS side: a notification where the user should hear of it, and the
 * signal of the screens that show it. Answers the function that stops it.
 */
export function announceAccountChanges(store: Store, live: LiveConnections): () => void {
  const notify = (address: string, fields: NotificationFields) => live.deliver(store.notify.add(address, fields));
  const signal = (address: string, topic: string) => live.signal(address, topic);

  const on = {
    "approval-created": (a) => {
      notify(
        a.accountAddress,
        security(
          "Yeni cihazdan giriş isteği",
          `${a.requestingDeviceName} bu hesaba giriş yapmak istiyor.`,
          "velto_id.login.approval_requested",
          "login_approval",
          a.id,
        ),
      );
      signal(a.accountAddress, APPROVALS_SIGNAL);
    },
    "approval-decided": (a) => signal(a.accountAddress, APPROVALS_SIGNAL),
    "password-reset-created": (r) => {
      notify(
        r.accountAddress,
        security(
          "Şifre sıfırlama isteği",
          `${r.requestingDeviceName} hesabınızın şifresini sıfırlamak istiyor.`,
          "velto_id.password_reset.requested",
          "password_reset",
          String(r.id),
        ),
      );
      signal(r.accountAddress, APPROVALS_SIGNAL);
    },
    "password-reset-decided": (r) => signal(r.accountAddress, APPROVALS_SIGNAL),
    "device-added": (d) => signal(d.accountAddress, DEVICES_SIGNAL),
    "device-renamed": (d) => signal(d.accountAddress, DEVICES_SIGNAL),
    "approval-device-changed": (d) => {
      const body = d.isApprovalDevice
        ? `${d.deviceName} artık hesabınızın onay cihazı.`
        : `${d.deviceName} artık onay cihazı değil.`;
      notify(
        d.accountAddress,
        security("Onay cihazı değişti", body, "velto_id.security.approval_device_changed", "device", String(d.id)),
      );
      signal(d.accountAddress, DEVICES_SIGNAL);
    },
    // The removed device hears it too: its profile reload answers 401 and it signs out.
    "device-removed": (d) => {
      notify(
        d.accountAddress,
        security(
          "Cihaz kaldırıldı",
          `${d.deviceName} hesabınızdaki cihazlardan çıkarıldı.`,
          "velto_id.security.device_removed",
          "device",
          String(d.id),
        ),
      );
      signal(d.accountAddress, DEVICES_SIGNAL);
    },
    "profile-changed": ({ accountAddress }) => signal(accountAddress, PROFILE_SIGNAL),
    "password-changed": ({ accountAddress, deviceName }) => {
      notify(
        accountAddress,
        security(
          "Şifreniz değiştirildi",
          `Hesabınızın şifresi ${deviceName} cihazından değiştirildi. Bunu siz yapmadıysanız hemen şifrenizi sıfırlayın.`,
          "velto_id.security.password_changed",
        ),
      );
      signal(accountAddress, ACCOUNT_SIGNAL);
    },
    // The signal goes out before the sockets close, so every open panel signs out.
    "account-deleted": ({ accountAddress }) => {
      signal(accountAddress, ACCOUNT_SIGNAL);
      live.expireTokens(accountAddress);
    },
    "crash-reported": (c) =>
      notify(c.accountAddress, {
        title: "Çökme raporu alındı",
        body: `${c.deviceName}: ${c.title}`,
        category: "system",
        applicationId: "velto_os",
        resourceType: "crash_report",
        resourceId: String(c.id),
        eventType: "velto_id.os.crash_reported",
      }),
    "board-password-changed": (b) => {
      notify(b.accountAddress, {
        title: "Akıllı tahta şifresi yenilendi",
        body: `${b.sinif || b.deviceName} akıllı tahtasının şifresi değişti. Yeni şifre eğitim panosunda.`,
        category: "education",
        applicationId: "velto_id",
        resourceType: "education_board",
        resourceId: String(b.id),
        eventType: "velto_id.education.password",
      });
      signal(b.accountAddress, DEVICES_SIGNAL);
    },
  } satisfies Announcers;

  const names = Object.keys(on) as (keyof typeof on)[];
  for (const name of names) store.events.on(name, on[name] as never);
  return () => {
    for (const name of names) store.events.off(name, on[name] as never);
  };
}
