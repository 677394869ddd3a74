import multipart, { type MultipartFile, type MultipartValue } from "@fastify/multipart";
import * as wire from "@velto/wire";
import type { FastifyRequest } from "fastify";
import { bodyOf, bodySchema } from "../http/body.js";
import { appendSetCookies, clearCookieValue, DEVICE_COOKIE, SESSION_COOKIE } from "../http/cookies.js";
import { HttpError, sendJson, sendNoContent } from "../http/json.js";
import { sessionOf } from "../http/session.js";
import type { RoutePlugin } from "../service-context.js";
import { hashPassword, verifyPassword } from "../store/passwords.js";

/** The settings card scales pictures down before sending; anything above this is refused. */
export const AVATAR_MAX_BYTES = 2 * 1024 * 1024;
export const PASSWORD_MIN_LENGTH = 8;

/** The picture's type from its first bytes; the declared content type is the client's guess. */
export function pictureType(bytes: Buffer): string | undefined {
  if (bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return "image/jpeg";
  if (bytes.subarray(0, 8).equals(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]))) return "image/png";
  if (bytes.length >= 12 && bytes.toString("latin1", 0, 4) === "RIFF" && bytes.toString("latin1", 8, 12) === "WEBP")
    return "image/webp";
  return undefined;
}

const tooLarge = () => new HttpError(413, "AVATAR_TOO_LARGE");

/** The bytes of the form's "avatar" file part; other parts are skipped. */
async function readAvatarPart(request: FastifyRequest): Promise<Buffer> {
  if (!request.isMultipart())
    throw new HttpError(400, "INVALID_REQUEST", "Resim multipart/form-data olarak gönderilmeli.");
  let picture: Buffer | undefined;
  try {
    for await (const part of request.parts() as AsyncIterableIterator<MultipartFile | MultipartValue<unknown>>) {
      if (part.type === "field") continue;
      if (part.fieldname !== "avatar" || picture !== undefined) {
        part.file.resume();
        continue;
      }
      picture = await part.toBuffer();
    }
  } catch (error) {
    // The rest of the upload is read and dropped, so the client gets the answer on a usable connection.
    request.raw.unpipe();
    request.raw.resume();
    if (error instanceof HttpError) throw error;
    if ((error as { code?: string }).code === "FST_REQ_FILE_TOO_LARGE") throw tooLarge();
    throw new HttpError(400, "INVALID_REQUEST", "Resim formu okunamadı.");
  }
  if (picture === undefined) throw new HttpError(400, "INVALID_REQUEST", "avatar dosyası gerekli.");
  return picture;
}

const missing = (key: string) => [key, () => new HttpError(400, "INVALID_REQUEST", `${key} gerekli.`)] as const;

export const accountRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  // Its own scope, so only the upload parses multipart.
  await app.register(async (scope) => {
    await scope.register(multipart, {
      throwFileSizeLimit: true,
      limits: { fieldNameSize: 100, fieldSize: 1024, fields: 10, fileSize: AVATAR_MAX_BYTES, files: 4, parts: 14 },
    });

    scope.put("/avatar", async (request, reply) => {
      const { account } = sessionOf(request);
      const bytes = await readAvatarPart(request);
      const contentType = pictureType(bytes);
      if (!contentType) throw new HttpError(415, "AVATAR_INVALID_TYPE");
      store.auth.setAvatar(account, { bytes, contentType });
      store.events.emit("profile-changed", { accountAddress: account.eveltoAddress });
      sendJson(reply, 200, { avatarUrl: account.avatarUrl });
    });
  });

  // The picture of the signed-in account, whatever follows the path (the URL's version query).
  app.get("/avatar", (request, reply) => {
    const { account } = sessionOf(request);
    const picture = store.auth.avatar(account.eveltoAddress);
    if (!picture) throw new HttpError(404, "AVATAR_NOT_FOUND", "Profil resmi yok.");
    reply
      .code(200)
      .header("content-type", picture.contentType)
      .header("content-length", picture.bytes.length)
      .header("cache-control", "private, no-store")
      .send(picture.bytes);
  });

  app.delete("/avatar", (request, reply) => {
    const { account } = sessionOf(request);
    if (store.auth.removeAvatar(account))
      store.events.emit("profile-changed", { accountAddress: account.eveltoAddress });
    sendNoContent(reply);
  });

  // The other sessions of the account end.
  app.patch("/password", bodySchema(wire.PasswordChangeBody), async (request, reply) => {
    const view = sessionOf(request);
    const { currentPassword: current, newPassword: next } = bodyOf(request, wire.PasswordChangeBody, [
      missing("currentPassword"),
      missing("newPassword"),
    ]);
    if (!(await verifyPassword(current, view.account.passwordHash))) {
      throw new HttpError(403, "INVALID_PASSWORD", "Mevcut şifre hatalı.");
    }
    if ([...next].length < PASSWORD_MIN_LENGTH) {
      throw new HttpError(400, "WEAK_PASSWORD", `Yeni şifre en az ${PASSWORD_MIN_LENGTH} karakter olmalı.`);
    }
    // The session may have ended while the password was checked.
    if (!store.auth.session(view.session.token)) throw new HttpError(401, "UNAUTHORIZED");
    store.auth.changePassword(view, await hashPassword(next));
    store.events.emit("password-changed", {
      accountAddress: view.account.eveltoAddress,
      deviceName: view.device.deviceName,
    });
    sendNoContent(reply);
  });

  // Everything of the account goes; this device's cookies are cleared.
  app.delete("", bodySchema(wire.AccountDeleteBody), async (request, reply) => {
    const view = sessionOf(request);
    const { password } = bodyOf(request, wire.AccountDeleteBody, [missing("password")]);
    if (!(await verifyPassword(password, view.account.passwordHash)))
      throw new HttpError(403, "INVALID_PASSWORD", "Şifre hatalı.");
    const accountAddress = view.account.eveltoAddress;
    if (store.auth.account(accountAddress) !== view.account) throw new HttpError(401, "UNAUTHORIZED");
    store.auth.deleteAccount(accountAddress);
    store.events.emit("account-deleted", { accountAddress });
    appendSetCookies(reply, [clearCookieValue(SESSION_COOKIE), clearCookieValue(DEVICE_COOKIE)]);
    sendNoContent(reply);
  });
};
