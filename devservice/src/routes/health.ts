import { sendJson } from "../http/json.js";
import type { RoutePlugin } from "../service-context.js";

// The app's network probe only looks at the status; the body is for people and scripts.
export const healthRoutes: RoutePlugin = async (app) => {
  app.get("/health", { config: { public: true } }, (_request, reply) => sendJson(reply, 200, { status: "ok" }));
};
