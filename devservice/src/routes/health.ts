import { sendJson } from "../http/json.js";
import type { RouteRegistrar } from "../service-context.js";

// The app's network probe only looks at the status; the body is for people and scripts.
export const registerHealthRoutes: RouteRegistrar = (router) => {
  router.get("/api/health", ({ res }) => sendJson(res, 200, { status: "ok" }));
};
