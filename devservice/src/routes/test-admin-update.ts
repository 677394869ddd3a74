import { readFile } from "node:fs/promises";
import { bodyOf, bodySchema, type MemberFaults } from "../http/body.js";
import { HttpError, sendJson } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";
import { invalid, notText, UpdateControlBody } from "./test-admin-bodies.js";
import { UPDATE_MODES } from "./update.js";

const UPDATE_FAULTS: MemberFaults = [
  ["mode", invalid(`mode şunlardan biri olmalı: ${UPDATE_MODES.join(", ")}.`)],
  notText("version"),
  notText("packagePath"),
  notText("signingKey"),
  notText("trustedComment"),
];

/**
 * Test controls of the update endpoint (--test-admin only).
 *
 * POST /__test/update {mode, version?, packagePath?, signingKey?, trustedComment?}
 *   mode         none | newer | older | bad-signature | other-key | truncated | endless
 *   version      the offered version (default 4.12.0, for "older" 4.10.9)
 *   packagePath  a file on this machine served as the package (default a tiny script)
 *   signingKey   a minisign secret key file on this machine to sign with (the app's
 *                test build trusts <build folder>/update-test-key/update.key);
 *                default: a pair the service made for itself
 *   trustedComment the signature's trusted comment (default "velto-panel <version>
 *                linux-<this machine's arch>", what the app installs)
 * The package is signed before the answer, so a test can ask at once.
 * GET /__test/update: {mode, version, bytes} now served.
 * GET /__test/update/public-key: the minisign public key the packages are signed for.
 */
export const testAdminUpdateRoutes: RoutePlugin = async (app) => {
  const control = app.updates;

  app.get("/update", (_request, reply) => sendJson(reply, 200, control.current()));

  app.get("/update/public-key", async (_request, reply) => {
    reply
      .code(200)
      .header("content-type", "text/plain; charset=utf-8")
      .send(await readFile(await control.publicKey(), "utf8"));
  });

  app.post("/update", bodySchema(UpdateControlBody), async (request, reply) => {
    const { mode, version, packagePath, signingKey, trustedComment } = bodyOf(
      request,
      UpdateControlBody,
      UPDATE_FAULTS,
    );
    let bytes: Buffer | undefined;
    if (packagePath !== undefined) {
      try {
        bytes = await readFile(packagePath);
      } catch {
        throw new HttpError(400, "INVALID_REQUEST", "packagePath okunamadı.");
      }
    }
    if (trustedComment !== undefined && /[\r\n]/.test(trustedComment)) {
      throw new HttpError(400, "INVALID_REQUEST", "trustedComment tek satır olmalı.");
    }
    try {
      await control.set(mode, { version, bytes, signingKey, trustedComment });
    } catch {
      throw new HttpError(400, "INVALID_REQUEST", "Paket imzalanamadı (signingKey?).");
    }
    sendJson(reply, 200, control.current());
  });
};
