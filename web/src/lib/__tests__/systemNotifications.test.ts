import { afterEach, describe, expect, it, vi } from "vitest";
import { ensureNotificationPermission, showSystemNotification } from "../systemNotifications";

/** A stand-in for the shell's Notification constructor with a given permission. */
function installNotification(permission: NotificationPermission, answer: NotificationPermission = "granted") {
  const shown: { title: string; body?: string }[] = [];
  const requestPermission = vi.fn(() => Promise.resolve(answer));
  class FakeNotification {
    static permission = permission;
    static requestPermission = requestPermission;
    constructor(title: string, options?: NotificationOptions) {
      shown.push({ title, body: options?.body });
    }
  }
  vi.stubGlobal("Notification", FakeNotification);
  return { shown, requestPermission };
}

describe("system notifications", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each<[NotificationPermission, NotificationPermission, boolean, number]>([
    ["granted", "denied", true, 0],
    ["default", "granted", true, 1],
    ["default", "denied", false, 1],
  ])("permission %s asked with answer %s gives %s", async (permission, answer, expected, asked) => {
    const { requestPermission } = installNotification(permission, answer);
    await expect(ensureNotificationPermission()).resolves.toBe(expected);
    expect(requestPermission).toHaveBeenCalledTimes(asked);
  });

  it("shows a notification only with permission and never asks", async () => {
    const granted = installNotification("granted");
    await showSystemNotification("İndirme tamamlandı", "rapor.pdf");
    expect(granted.shown).toEqual([{ title: "İndirme tamamlandı", body: "rapor.pdf" }]);

    const denied = installNotification("default");
    await showSystemNotification("İndirme başarısız", "rapor.pdf");
    expect(denied.shown).toEqual([]);
    expect(denied.requestPermission).not.toHaveBeenCalled();
  });

  it("swallows a failing notification", async () => {
    vi.stubGlobal(
      "Notification",
      class {
        static permission = "granted";
        constructor() {
          throw new Error("no notification service");
        }
      },
    );
    await expect(showSystemNotification("a", "b")).resolves.toBeUndefined();
  });
});
