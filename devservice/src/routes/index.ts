import type { RouteRegistrar } from "../service-context.js";
import { registerAuthRoutes } from "./auth.js";
import { registerHealthRoutes } from "./health.js";
import { registerMailRoutes } from "./mail.js";
import { registerNotifyLiveRoutes } from "./notify-live.js";
import { registerNotifyRoutes } from "./notify.js";

/**
 * Every feature's route file, registered in this order. A new feature adds its
 * file under src/routes/ and one line here. Planned files:
 *
 *   devices.ts      /api/devices..., /api/auth/login/approval/pending and .../:id/approve|deny,
 *                   /api/auth/password-reset/..., /api/velto-os/...
 *   store-agent.ts  /api/store/... (agent tokens, remote installs, recent activity)
 *   account.ts      /api/account/... (avatar upload and picture, password change, deletion)
 *   legal.ts        /api/legal/...
 *   speedtest.ts    /speedtest/__down?bytes=N
 *   updates.ts      /api/updates/velto-panel/:target/:arch/:version (signed packages from the data dir)
 *
 * The test-only routes (routes/test-admin*.ts) are added by the server when asked for.
 */
export const FEATURE_ROUTES: readonly RouteRegistrar[] = [
  registerHealthRoutes,
  registerAuthRoutes,
  registerNotifyRoutes,
  registerNotifyLiveRoutes,
  registerMailRoutes,
];
