import type * as wire from "@velto/wire";
import { describe, expectTypeOf, it } from "vitest";
import type { AgentDevice, InstallActivity, OsStatus, StoreApp } from "../../agent/agentTypes";
import type { PendingLogin } from "../../auth/AuthProvider";
import type { ApprovalRequest } from "../../devices/approvalRequests";
import type { CrashReport, CrashReportDetail, EducationBoard } from "../../devices/osDevices";
import type { Device } from "../../devices/deviceTypes";
import type { BlockedSender, MailAttachment, MailDetail, MailListItem } from "../../mail/mailTypes";
import type { NotifyToken } from "../../notify/token";
import type { DocumentContent } from "../../settings/DocumentOverlay";
import type { Me, NotificationItem } from "../types";

// The page's records are the shared ones with some members read more widely.
// Whatever the service writes must still be a record the page takes: a member
// narrowed or retyped on either side fails the type check (these assertions
// are checked by tsc; at run time they do nothing).

describe("the page takes every record the service writes", () => {
  it("profile, devices and sign-in approvals", () => {
    expectTypeOf<wire.Me>().toExtend<Me>();
    expectTypeOf<wire.Device>().toExtend<Device>();
    expectTypeOf<wire.PendingRequest>().toExtend<Omit<ApprovalRequest, "kind">>();
    expectTypeOf<wire.PendingApproval>().toExtend<PendingLogin>();
    expectTypeOf<wire.LegalDocument>().toExtend<DocumentContent>();
  });

  it("mail", () => {
    expectTypeOf<wire.ReceivedListItem>().toExtend<MailListItem>();
    expectTypeOf<wire.SentListItem>().toExtend<MailListItem>();
    expectTypeOf<wire.ReceivedDetail>().toExtend<MailDetail>();
    expectTypeOf<wire.SentDetail>().toExtend<MailDetail>();
    expectTypeOf<wire.MailAttachment>().toExtend<MailAttachment>();
    expectTypeOf<wire.BlockedSender>().toExtend<BlockedSender>();
  });

  it("notifications", () => {
    expectTypeOf<wire.Notification>().toExtend<NotificationItem>();
    expectTypeOf<wire.NotifyTokenReply>().toExtend<NotifyToken>();
  });

  it("VeltoOS devices, agent and store", () => {
    expectTypeOf<wire.OsDevice>().toExtend<AgentDevice>();
    expectTypeOf<wire.InstallActivity>().toExtend<InstallActivity>();
    expectTypeOf<wire.OsStatus>().toExtend<OsStatus>();
    expectTypeOf<wire.StoreApp>().toExtend<StoreApp>();
    expectTypeOf<wire.CrashReportSummary>().toExtend<CrashReport>();
    expectTypeOf<wire.CrashReportDetail>().toExtend<CrashReportDetail>();
    expectTypeOf<wire.EducationBoard>().toExtend<EducationBoard>();
  });
});
