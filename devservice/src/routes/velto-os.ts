import * as wire from "@velto/wire";
import type { FastifyRequest } from "fastify";
import { bodyOf, bodySchema, refuseMembers } from "../http/body.js";
import { HttpError, sendJson, sendNoContent } from "../http/json.js";
import { sessionOf } from "../http/session.js";
import type { RoutePlugin } from "../service-context.js";
import type { OsDevice } from "../store/velto-os-records.js";
import {
  activityView,
  boardView,
  crashReportDetail,
  crashReportSummary,
  osDeviceView,
  storeAppView,
} from "../store/velto-os-records.js";
import { parseId } from "./devices.js";

const deviceNotFound = () => new HttpError(404, "DEVICE_NOT_FOUND");
const appNotFound = () => new HttpError(404, "APP_NOT_FOUND", "Uygulama katalogda bulunamadı.");
const crashNotFound = () => new HttpError(404, "CRASH_REPORT_NOT_FOUND", "Hata raporu bulunamadı.");

export const veltoOsRoutes: RoutePlugin = async (app) => {
  const { store } = app;
  // The signed-in account's crash report named by the path, or a 404.
  const ownCrashReport = (request: FastifyRequest<{ Params: { id: string } }>) => {
    const { account } = sessionOf(request);
    const id = parseId(request.params.id);
    const report = id === null ? undefined : store.veltoOs.crashReport(account.eveltoAddress, id);
    if (!report) throw crashNotFound();
    return report;
  };
  // Crash logs and board passwords are for the approval device only.
  app.get("/velto-os/crash-reports", { config: { approvalDevice: true } }, (request, reply) => {
    const { account } = sessionOf(request);
    sendJson(reply, 200, store.veltoOs.crashReportsOf(account.eveltoAddress).map(crashReportSummary));
  });

  app.get<{ Params: { id: string } }>(
    "/velto-os/crash-reports/:id",
    { config: { approvalDevice: true } },
    (request, reply) => sendJson(reply, 200, crashReportDetail(ownCrashReport(request))),
  );

  app.delete<{ Params: { id: string } }>(
    "/velto-os/crash-reports/:id",
    { config: { approvalDevice: true } },
    (request, reply) => {
      store.veltoOs.deleteCrashReport(ownCrashReport(request));
      sendNoContent(reply);
    },
  );

  app.get("/velto-os/education/boards", { config: { approvalDevice: true } }, (request, reply) => {
    const { account } = sessionOf(request);
    sendJson(reply, 200, store.veltoOs.boardsOf(account.eveltoAddress).map(boardView));
  });

  app.get("/velto-os/status", (request, reply) => {
    const { account } = sessionOf(request);
    sendJson(reply, 200, {
      devices: store.veltoOs.devicesOf(account.eveltoAddress).map(osDeviceView),
      recentActivity: store.veltoOs.recentActivity(account.eveltoAddress).map(activityView),
    });
  });

  const osDeviceOf = (accountAddress: string, value: unknown): OsDevice => {
    const id = parseId(value);
    const device = id === null ? undefined : store.veltoOs.device(accountAddress, id);
    if (!device) throw deviceNotFound();
    return device;
  };

  // The device's agent pairs with the token; an earlier unused one stops working.
  app.post("/velto-os/agent-token", bodySchema(wire.AgentTokenBody), (request, reply) => {
    const { account } = sessionOf(request);
    const { deviceId } = bodyOf(request, wire.AgentTokenBody, [["deviceId", deviceNotFound]]);
    const device = osDeviceOf(account.eveltoAddress, deviceId);
    const token = store.veltoOs.issueAgentToken(device);
    sendJson(reply, 200, { token: token.token, deviceId: device.id, issuedAt: token.issuedAt });
  });

  app.get("/store/apps", (_request, reply) => {
    sendJson(reply, 200, store.veltoOs.catalogue().map(storeAppView));
  });

  // An unknown device answers before a wrong package.
  app.post("/store/install", bodySchema(wire.InstallBody), (request, reply) => {
    const { account } = sessionOf(request);
    const body = bodyOf(request, wire.InstallBody, [["deviceId", deviceNotFound]], ["packageName"]);
    const device = osDeviceOf(account.eveltoAddress, body.deviceId);
    refuseMembers(request, [["packageName", appNotFound]]);
    const entry = store.veltoOs.app(body.packageName);
    if (!entry) throw appNotFound();
    if (!device.agentPaired) throw new HttpError(409, "AGENT_NOT_PAIRED", "Bu cihazda Velto Agent eşleştirilmemiş.");
    sendJson(reply, 200, activityView(store.veltoOs.queueInstall(device, entry)));
  });
};
