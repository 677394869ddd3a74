import type { RouteRegistrar } from "../service-context.js";
import { registerAccountRoutes } from "./account.js";
import { registerAuthRoutes } from "./auth.js";
import { registerDeviceRoutes } from "./devices.js";
import { registerHealthRoutes } from "./health.js";
import { registerLegalRoutes } from "./legal.js";
import { registerMailRoutes } from "./mail.js";
import { registerNotifyLiveRoutes } from "./notify-live.js";
import { registerNotifyRoutes } from "./notify.js";
import { registerSpeedtestRoutes } from "./speedtest.js";
import { registerUpdateRoutes } from "./update.js";
import { registerVeltoOsRoutes } from "./velto-os.js";

/**
 * Every feature's route file, registered in this order. A new feature adds its
 * file under src/routes/ and one line here.
 *
 * The test-only routes (routes/test-admin*.ts) are added by the server when asked for.
 */
export const FEATURE_ROUTES: readonly RouteRegistrar[] = [
  registerHealthRoutes,
  registerAuthRoutes,
  registerNotifyRoutes,
  registerNotifyLiveRoutes,
  registerMailRoutes,
  registerDeviceRoutes,
  registerAccountRoutes,
  registerVeltoOsRoutes,
  registerUpdateRoutes,
  registerSpeedtestRoutes,
  registerLegalRoutes,
];
