import { HttpError, jsonObject, sendJson } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";
import type { Account } from "../store/auth-records.js";
import type { Store } from "../store/store.js";
import { boardView, crashReportDetail, osDeviceView } from "../store/velto-os-records.js";
import { pictureType } from "./account.js";
import { parseId } from "./devices.js";

/** Most bytes a generated picture may have (the upload limit does not apply here). */
const GENERATED_PICTURE_MAX = 64 * 1024 * 1024;
const PICTURE_HEADS = {
  jpeg: [0xff, 0xd8, 0xff, 0xe0],
  png: [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a],
} as const;

/** `size` bytes: the type's signature, then byte i is (i * 31 + (i >> 8)) & 0xff, so a test can check any byte. */
export function generatedPicture(type: keyof typeof PICTURE_HEADS, size: number): Buffer {
  const head = PICTURE_HEADS[type];
  const bytes = Buffer.allocUnsafe(size);
  for (let i = 0; i < size; i++) bytes[i] = i < head.length ? head[i] : (i * 31 + (i >> 8)) & 0xff;
  return bytes;
}

/**
 * Remote control for what other devices do to an account (mounted with
 * --test-admin only): a password reset asked for elsewhere, a crash a VeltoOS
 * device reports, a board that changes its password, an agent that pairs.
 * Each is announced as the real thing would be.
 */

function accountOf(store: Store, body: Record<string, unknown>): Account {
  if (typeof body.address !== "string") throw new HttpError(400, "INVALID_REQUEST", "address gerekli.");
  const account = store.auth.account(body.address);
  if (!account) throw new HttpError(404, "ACCOUNT_NOT_FOUND");
  return account;
}

function text(body: Record<string, unknown>, key: string, fallback: string): string {
  const value = body[key] ?? fallback;
  if (typeof value !== "string") throw new HttpError(400, "INVALID_REQUEST", `${key} metin olmalı.`);
  return value;
}

export const testAdminAccountRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  // { address, optional deviceName, ip }
  app.post("/password-resets", (request, reply) => {
    const body = jsonObject(request);
    const account = accountOf(store, body);
    const ip = body.ip === undefined || body.ip === null ? null : text(body, "ip", "");
    const reset = store.auth.createPasswordReset(account.eveltoAddress, text(body, "deviceName", "Velto Tablet"), ip);
    store.events.emit("password-reset-created", reset);
    sendJson(reply, 200, {
      id: reset.id,
      requestingDeviceName: reset.requestingDeviceName,
      requestingIp: reset.requestingIp,
      status: reset.status,
    });
  });

  // { address, optional title, kind, deviceName, version, cpu, log }
  app.post("/velto-os/crash-reports", (request, reply) => {
    const body = jsonObject(request);
    const account = accountOf(store, body);
    const report = store.veltoOs.addCrashReport({
      accountAddress: account.eveltoAddress,
      title: text(body, "title", "Test çökmesi"),
      kind: text(body, "kind", "watchdog"),
      deviceName: text(body, "deviceName", "Test Cihazı"),
      version: text(body, "version", "4.2.0"),
      createdAt: new Date().toISOString(),
      cpu: body.cpu === undefined || body.cpu === null ? null : text(body, "cpu", ""),
      log: text(body, "log", "velto-watchdog: test raporu"),
    });
    store.events.emit("crash-reported", report);
    sendJson(reply, 200, crashReportDetail(report));
  });

  // { address, password (text or null) }
  app.post<{ Params: { id: string } }>("/velto-os/boards/:id/password", (request, reply) => {
    const body = jsonObject(request);
    const account = accountOf(store, body);
    const id = parseId(request.params.id);
    const board = id === null ? undefined : store.veltoOs.board(account.eveltoAddress, id);
    if (!board) throw new HttpError(404, "BOARD_NOT_FOUND");
    board.password = body.password === null ? null : text(body, "password", "");
    store.events.emit("board-password-changed", board);
    sendJson(reply, 200, boardView(board));
  });

  // { address, size, optional type "jpeg" | "png" }: a profile picture of any size, for transfer tests and measurements.
  app.post("/avatar", (request, reply) => {
    const body = jsonObject(request);
    const account = accountOf(store, body);
    const type = text(body, "type", "jpeg");
    const size = body.size;
    if (type !== "jpeg" && type !== "png") throw new HttpError(400, "INVALID_REQUEST", "type jpeg ya da png olmalı.");
    if (
      typeof size !== "number" ||
      !Number.isInteger(size) ||
      size < PICTURE_HEADS[type].length ||
      size > GENERATED_PICTURE_MAX
    ) {
      throw new HttpError(
        400,
        "INVALID_REQUEST",
        `size ${PICTURE_HEADS[type].length}…${GENERATED_PICTURE_MAX} arası bir tamsayı olmalı.`,
      );
    }
    const bytes = generatedPicture(type, size);
    store.auth.setAvatar(account, { bytes, contentType: pictureType(bytes)! });
    store.events.emit("profile-changed", { accountAddress: account.eveltoAddress });
    sendJson(reply, 200, { avatarUrl: account.avatarUrl, sizeBytes: size });
  });

  // { token }: the device's agent pairs with a token the panel issued.
  app.post("/velto-os/agent/pair", (request, reply) => {
    const device = store.veltoOs.pairAgent(text(jsonObject(request), "token", ""));
    if (!device) throw new HttpError(404, "AGENT_TOKEN_NOT_FOUND");
    sendJson(reply, 200, osDeviceView(device));
  });
};
