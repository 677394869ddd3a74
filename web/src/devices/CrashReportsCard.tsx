import { Fragment, useCallback, useEffect, useRef, useState } from "react";
import { CRASH_REPORTS_PATH, crashReportPath } from "../lib/apiPaths";
import { apiDelete, apiGet } from "../lib/bridge";
import { copyText } from "../lib/clipboard";
import { formatDateTime } from "../lib/dates";
import type { NotificationItem } from "../lib/types";
import { useNotifySubscription } from "../notify/useNotifySubscription";
import { COPY_LOG, CRASH_TITLE, crashKindLabel, DELETE, HIDE, SHOW_LOG } from "./cardTexts";
import type { CrashReport, CrashReportDetail } from "./osDevices";
import { asText, recordsWithIds } from "../lib/serviceText";

export interface CrashReportsCardProps {
  isApprovalDevice: boolean;
}

const isCrashNotification = (item: NotificationItem): boolean => item.event_type === "velto_id.os.crash_reported";

/** Crash reports of the account's VeltoOS devices; only the approval device sees them. */
export function CrashReportsCard({ isApprovalDevice }: CrashReportsCardProps) {
  const [reports, setReports] = useState<CrashReport[]>([]);
  const [openLog, setOpenLog] = useState<CrashReportDetail | null>(null);
  const [loadingLog, setLoadingLog] = useState(false);

  const approvalDevice = useRef(isApprovalDevice);
  approvalDevice.current = isApprovalDevice;

  const load = useCallback(async () => {
    if (!approvalDevice.current) return;
    try {
      setReports(recordsWithIds<CrashReport>(await apiGet(CRASH_REPORTS_PATH)));
    } catch {
      setReports([]);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [isApprovalDevice, load]);

  useNotifySubscription(isCrashNotification, () => void load());

  const toggleLog = async (report: CrashReport) => {
    if (openLog?.id === report.id) {
      setOpenLog(null);
      return;
    }
    setLoadingLog(true);
    try {
      const detail = await apiGet<Partial<CrashReportDetail> | null>(crashReportPath(report.id));
      setOpenLog({ ...report, ...detail, id: report.id, log: asText(detail?.log) });
    } catch {
      // The log that was open stays open.
    } finally {
      setLoadingLog(false);
    }
  };

  const remove = async (report: CrashReport) => {
    try {
      await apiDelete(crashReportPath(report.id));
    } catch {
      return;
    }
    setOpenLog((open) => (open?.id === report.id ? null : open));
    void load();
  };

  if (!isApprovalDevice || reports.length === 0) return null;

  return (
    <section className="card fade-in-up">
      <h3 className="section-title">{CRASH_TITLE}</h3>
      {reports.map((report) => {
        const isOpen = openLog?.id === report.id;
        return (
          <Fragment key={asText(report.id)}>
            <div className="device-row card">
              <div className="device-info">
                <div className="device-name-row">
                  <span className="device-name">{asText(report.title)}</span>
                  <span className="badge muted">{crashKindLabel(asText(report.kind))}</span>
                </div>
                <div className="device-meta">
                  {asText(report.deviceName)} · Velto OS {asText(report.version)} · {formatDateTime(report.createdAt)}
                </div>
                {report.cpu ? <div className="device-meta">{asText(report.cpu)}</div> : null}
              </div>
              <div className="device-actions">
                <button
                  type="button"
                  className="button-secondary button"
                  disabled={loadingLog}
                  onClick={() => void toggleLog(report)}
                >
                  {isOpen ? HIDE : SHOW_LOG}
                </button>
                <button type="button" className="button-secondary button" onClick={() => void remove(report)}>
                  {DELETE}
                </button>
              </div>
            </div>
            {isOpen && openLog && (
              <div className="card device-log-card">
                <div className="device-actions">
                  <button
                    type="button"
                    className="button-secondary button"
                    onClick={() => {
                      if (openLog.log) copyText(openLog.log);
                    }}
                  >
                    {COPY_LOG}
                  </button>
                </div>
                <pre className="device-log">{openLog.log}</pre>
              </div>
            )}
          </Fragment>
        );
      })}
    </section>
  );
}
