import type { FastifyPluginAsync } from "fastify";
import { requireSession } from "../http/session.js";
import { accountRoutes } from "./account.js";
import { authRoutes } from "./auth.js";
import { deviceRoutes } from "./devices.js";
import { healthRoutes } from "./health.js";
import { legalRoutes } from "./legal.js";
import { mailRoutes } from "./mail.js";
import { notifyTokenRoutes } from "./notify.js";
import { testAdminApiRoutes } from "./test-admin.js";
import { updateRoutes } from "./update.js";
import { veltoOsRoutes } from "./velto-os.js";

/**
 * The HTTP API under /api. Every route needs a session unless its config says
 * `public: true`; the session is checked once here, before the body is read,
 * and handlers take it with sessionOf(request).
 * A new feature adds its file under src/routes/ and one line here.
 */
export const apiRoutes: FastifyPluginAsync<{ testAdmin: boolean }> = async (api, { testAdmin }) => {
  api.decorateRequest("signedIn", null);
  api.addHook("onRequest", async (request) => {
    const config = request.routeOptions.config;
    if (config.public) return;
    request.signedIn = requireSession(request, api.store, config.approvalDevice ?? false);
  });

  await api.register(healthRoutes);
  await api.register(authRoutes, { prefix: "/auth" });
  await api.register(notifyTokenRoutes, { prefix: "/notify" });
  await api.register(mailRoutes, { prefix: "/mail" });
  await api.register(deviceRoutes);
  await api.register(accountRoutes, { prefix: "/account" });
  await api.register(veltoOsRoutes);
  await api.register(updateRoutes, { prefix: "/updates" });
  await api.register(legalRoutes, { prefix: "/legal" });
  // The bridge tests' answers (--test-admin only), reachable through the app's api_* commands.
  if (testAdmin) await api.register(testAdminApiRoutes, { prefix: "/__test" });
};
