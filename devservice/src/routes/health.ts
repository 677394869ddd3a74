import { sendJson } from "../http/json.js";
import type { RouteRegistrar } from "../service-context.js";

// The app's network probe only looks at the status; the body is for people and scripts.
export const registerHealthRoutes: RouteRegistrar = (app) => {
  app.get("/api/health", (_request, reply) => sendJson(reply, 200, { status: "ok" }));
};
