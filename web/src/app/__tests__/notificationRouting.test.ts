import { describe, expect, it, vi } from "vitest";
import type { NotificationItem } from "../../lib/types";
import { openAndRoute, routeForNotification } from "../notificationRouting";

function notification(overrides: Partial<NotificationItem>): NotificationItem {
  return {
    id: "n1",
    title: "Başlık",
    body: "Metin",
    created_at: "2025-01-01T10:00:00Z",
    read_at: null,
    archived_at: null,
    category: "general",
    application_id: "velto_id",
    resource_type: null,
    resource_id: null,
    event_type: "velto_id.misc",
    ...overrides,
  };
}

const mail = { application_id: "velto_mail", resource_type: "message" };

describe("routing an opened notification", () => {
  it.each<[string, Partial<NotificationItem>, string | null, string | null]>([
    ["mail with a message id", { ...mail, resource_id: "m-42" }, "mail", "m-42"],
    ["mail with an empty message id", { ...mail, resource_id: "" }, null, null],
    [
      "mail without a message id, security category",
      { ...mail, resource_id: null, category: "security" },
      "devices",
      null,
    ],
    [
      "mail resource of another type",
      { application_id: "velto_mail", resource_type: "folder", resource_id: "x" },
      null,
      null,
    ],
    ["security", { category: "security", resource_type: "login_approval", resource_id: "a1" }, "devices", null],
    ["anything else (stays on the section showing)", { category: "general" }, null, null],
  ])("%s", (_name, overrides, section, focusMessageId) => {
    expect(routeForNotification(notification(overrides))).toEqual({ section, focusMessageId });
  });

  it("waits for the open and still routes when it fails", async () => {
    const item = notification({ ...mail, resource_id: "m-7" });
    const open = vi.fn(() => Promise.reject(new Error("Bildirim servisine ulaşılamadı.")));
    await expect(openAndRoute(item, open)).resolves.toEqual({ section: "mail", focusMessageId: "m-7" });
    expect(open).toHaveBeenCalledWith(item);
  });
});
