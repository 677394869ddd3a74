import * as wire from "@velto/wire";
import { bodyOf, bodySchema } from "../http/body.js";
import { HttpError, sendJson, sendNoContent } from "../http/json.js";
import { sessionOf } from "../http/session.js";
import type { RoutePlugin } from "../service-context.js";
import type { Device, LoginApproval, PasswordReset } from "../store/auth-records.js";
import type { SessionView } from "../store/auth-state.js";
import { DEVICE_NAME_MAX } from "./auth.js";
import { parseNotificationId } from "./notify-live.js";

/** Public ids are positive integers; anything else names no device. */
export const parseId = parseNotificationId;

function deviceView(device: Device, current: Device): wire.Device {
  return {
    id: device.id,
    deviceName: device.deviceName,
    isCurrentDevice: device.id === current.id,
    isApprovalDevice: device.isApprovalDevice,
    createdAt: device.createdAt,
    lastSeenAt: device.lastSeenAt,
    lastSeenIp: device.lastSeenIp,
  };
}

function requestView(r: LoginApproval | PasswordReset): wire.PendingRequest {
  return {
    id: r.id,
    requestingDeviceName: r.requestingDeviceName,
    requestingIp: r.requestingIp,
    createdAt: r.createdAt,
    expiresAt: new Date(r.expiresAtMs).toISOString(),
  };
}

const OUTCOMES = { approve: "APPROVED", deny: "DENIED" } as const;

function outcomeOf(action: string): "APPROVED" | "DENIED" {
  const outcome = OUTCOMES[action as keyof typeof OUTCOMES];
  if (!outcome) throw new HttpError(404, "NOT_FOUND");
  return outcome;
}

const nameBlank = () => new HttpError(400, "INVALID_REQUEST", "Cihaz adı boş olamaz.");
const enabledNotBoolean = () => new HttpError(400, "INVALID_REQUEST", "enabled true ya da false olmalı.");

const notPending = (status: string) =>
  new HttpError(409, "REQUEST_NOT_PENDING", `Bu istek artık beklemede değil (${status}).`);

export const deviceRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  const deviceOf = (view: SessionView, id: string): Device => {
    const parsed = parseId(id);
    const device = parsed === null ? undefined : store.auth.deviceOf(view.account.eveltoAddress, parsed);
    // No message: the app has its own text for this code.
    if (!device) throw new HttpError(404, "DEVICE_NOT_FOUND");
    return device;
  };

  app.get("/devices", (request, reply) => {
    const view = sessionOf(request);
    const devices = store.auth.devicesOf(view.account.eveltoAddress).sort((a, b) => a.id - b.id);
    sendJson(
      reply,
      200,
      devices.map((d) => deviceView(d, view.device)),
    );
  });

  // The name's length counts characters, not UTF-16 units, after the trim.
  app.patch<{ Params: { id: string } }>("/devices/:id", bodySchema(wire.DeviceRenameBody), (request, reply) => {
    const view = sessionOf(request);
    const device = deviceOf(view, request.params.id);
    const trimmed = bodyOf(request, wire.DeviceRenameBody, [["deviceName", nameBlank]]).deviceName.trim();
    if (trimmed === "") throw nameBlank();
    if ([...trimmed].length > DEVICE_NAME_MAX)
      throw new HttpError(400, "INVALID_REQUEST", `Cihaz adı en fazla ${DEVICE_NAME_MAX} karakter olabilir.`);
    if (device.deviceName !== trimmed) {
      device.deviceName = trimmed;
      store.events.emit("device-renamed", device);
    }
    sendJson(reply, 200, deviceView(device, view.device));
  });

  // An account has at most one approval device; none lets new devices in unasked.
  app.patch<{ Params: { id: string } }>(
    "/devices/:id/approval-device",
    bodySchema(wire.ApprovalDeviceBody),
    (request, reply) => {
      const view = sessionOf(request);
      const device = deviceOf(view, request.params.id);
      const { enabled } = bodyOf(request, wire.ApprovalDeviceBody, [["enabled", enabledNotBoolean]]);
      if (device.isApprovalDevice !== enabled) {
        store.auth.setApprovalDevice(device, enabled);
        store.events.emit("approval-device-changed", device);
      }
      sendJson(reply, 200, deviceView(device, view.device));
    },
  );

  // Ends the device's sessions; this device too, when it removes itself.
  app.delete<{ Params: { id: string } }>("/devices/:id", (request, reply) => {
    const view = sessionOf(request);
    const device = deviceOf(view, request.params.id);
    store.auth.removeDevice(device);
    store.events.emit("device-removed", device);
    sendNoContent(reply);
  });

  app.get("/auth/login/approval/pending", { config: { approvalDevice: true } }, (request, reply) => {
    const { account } = sessionOf(request);
    sendJson(reply, 200, store.auth.pendingApprovals(account.eveltoAddress).map(requestView));
  });

  // What the waiting device's poll then answers (and, once approved, signs it in with).
  app.post<{ Params: { id: string; action: string } }>(
    "/auth/login/approval/:id/:action",
    { config: { approvalDevice: true } },
    (request, reply) => {
      const { account } = sessionOf(request);
      const outcome = outcomeOf(request.params.action);
      const current = store.auth.approval(request.params.id);
      if (!current || current.accountAddress !== account.eveltoAddress) throw new HttpError(404, "APPROVAL_NOT_FOUND");
      if (current.status !== "PENDING") throw notPending(current.status);
      const approval = store.auth.decideApproval(current.id, outcome)!;
      store.events.emit("approval-decided", approval);
      sendJson(reply, 200, { id: approval.id, status: approval.status });
    },
  );

  app.get("/auth/password-reset/pending", { config: { approvalDevice: true } }, (request, reply) => {
    const { account } = sessionOf(request);
    sendJson(reply, 200, store.auth.pendingPasswordResets(account.eveltoAddress).map(requestView));
  });

  app.post<{ Params: { id: string; action: string } }>(
    "/auth/password-reset/:id/:action",
    { config: { approvalDevice: true } },
    (request, reply) => {
      const { account } = sessionOf(request);
      const outcome = outcomeOf(request.params.action);
      const id = parseId(request.params.id);
      const reset = id === null ? undefined : store.auth.passwordReset(account.eveltoAddress, id);
      if (!reset) throw new HttpError(404, "PASSWORD_RESET_NOT_FOUND", "Şifre sıfırlama isteği bulunamadı.");
      if (reset.status !== "PENDING") throw notPending(reset.status);
      reset.status = outcome;
      store.events.emit("password-reset-decided", reset);
      sendJson(reply, 200, { id: reset.id, status: reset.status });
    },
  );
};
