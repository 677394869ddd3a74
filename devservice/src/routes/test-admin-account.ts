import { bodyOf, bodySchema, refuseMembers, type MemberFaults } from "../http/body.js";
import { HttpError, sendJson } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";
import { boardView, crashReportDetail, osDeviceView } from "../store/velto-os-records.js";
import { pictureType } from "./account.js";
import { parseId } from "./devices.js";
import {
  accountBody,
  AgentPairBody,
  AvatarBody,
  BoardPasswordBody,
  CrashReportBody,
  notText,
  PasswordResetBody,
} from "./test-admin-bodies.js";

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

const CRASH_FAULTS: MemberFaults = ["title", "kind", "deviceName", "version", "cpu", "log"].map(notText);

export const testAdminAccountRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  app.post("/password-resets", bodySchema(PasswordResetBody), (request, reply) => {
    const { body, account } = accountBody(store, request, PasswordResetBody, [notText("ip"), notText("deviceName")]);
    const deviceName = body.deviceName ?? "Velto Tablet";
    const reset = store.auth.createPasswordReset(account.eveltoAddress, deviceName, body.ip ?? null);
    store.events.emit("password-reset-created", reset);
    sendJson(reply, 200, {
      id: reset.id,
      requestingDeviceName: reset.requestingDeviceName,
      requestingIp: reset.requestingIp,
      status: reset.status,
    });
  });

  app.post("/velto-os/crash-reports", bodySchema(CrashReportBody), (request, reply) => {
    const { body, account } = accountBody(store, request, CrashReportBody, CRASH_FAULTS);
    const report = store.veltoOs.addCrashReport({
      accountAddress: account.eveltoAddress,
      title: body.title ?? "Test çökmesi",
      kind: body.kind ?? "watchdog",
      deviceName: body.deviceName ?? "Test Cihazı",
      version: body.version ?? "4.2.0",
      createdAt: new Date().toISOString(),
      cpu: body.cpu ?? null,
      log: body.log ?? "velto-watchdog: test raporu",
    });
    store.events.emit("crash-reported", report);
    sendJson(reply, 200, crashReportDetail(report));
  });

  // The board is looked up before its new password is judged.
  app.post<{ Params: { id: string } }>(
    "/velto-os/boards/:id/password",
    bodySchema(BoardPasswordBody),
    (request, reply) => {
      const { body, account } = accountBody(store, request, BoardPasswordBody, [], ["password"]);
      const id = parseId(request.params.id);
      const board = id === null ? undefined : store.veltoOs.board(account.eveltoAddress, id);
      if (!board) throw new HttpError(404, "BOARD_NOT_FOUND");
      refuseMembers(request, [notText("password")]);
      board.password = body.password === undefined ? "" : body.password;
      store.events.emit("board-password-changed", board);
      sendJson(reply, 200, boardView(board));
    },
  );

  // { address, size, optional type "jpeg" | "png" }: a profile picture of any size, for transfer tests and measurements.
  app.post("/avatar", bodySchema(AvatarBody), (request, reply) => {
    const { body, account } = accountBody(store, request, AvatarBody, [notText("type")]);
    const type = body.type ?? "jpeg";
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
  app.post("/velto-os/agent/pair", bodySchema(AgentPairBody), (request, reply) => {
    const device = store.veltoOs.pairAgent(bodyOf(request, AgentPairBody, [notText("token")]).token ?? "");
    if (!device) throw new HttpError(404, "AGENT_TOKEN_NOT_FOUND");
    sendJson(reply, 200, osDeviceView(device));
  });
};
