import { useCallback, useEffect, useRef, useState } from "react";
import { BOARDS_PATH } from "../lib/apiPaths";
import { apiGet } from "../lib/bridge";
import { copyText } from "../lib/clipboard";
import { formatDateTime } from "../lib/dates";
import type { NotificationItem } from "../lib/types";
import { useNotifySubscription } from "../notify/useNotifySubscription";
import { useSignals } from "../notify/useSignals";
import {
  BOARD_PASSWORD,
  BOARDS_EMPTY,
  BOARDS_NOT_APPROVAL_DEVICE,
  BOARDS_TITLE,
  COPY,
  HIDE,
  institutionPill,
  LAST_SEEN,
  LOADING,
  LOCKED,
  NO_CLASS,
  NO_PASSWORD,
  REVEAL,
  UNLOCKED,
} from "./cardTexts";
import { boardPassword, maskedPassword, type EducationBoard } from "./osDevices";
import { asText, recordsWithIds } from "../lib/serviceText";

export interface EducationBoardsCardProps {
  isApprovalDevice: boolean;
}

const DEVICES_SIGNAL_TOPICS: readonly string[] = ["velto_id.devices"];
const isBoardPasswordNotification = (item: NotificationItem): boolean =>
  item.event_type === "velto_id.education.password";

/**
 * Classroom boards with their education-mode password, so that a password
 * forgotten on a board can be looked up; only the approval device sees them.
 */
export function EducationBoardsCard({ isApprovalDevice }: EducationBoardsCardProps) {
  const [boards, setBoards] = useState<EducationBoard[] | null>(null);
  const [revealed, setRevealed] = useState<ReadonlySet<EducationBoard["id"]>>(() => new Set());

  const approvalDevice = useRef(isApprovalDevice);
  approvalDevice.current = isApprovalDevice;

  const load = useCallback(async () => {
    if (!approvalDevice.current) return;
    try {
      setBoards(recordsWithIds<EducationBoard>(await apiGet(BOARDS_PATH)));
    } catch {
      setBoards([]);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [isApprovalDevice, load]);

  useNotifySubscription(isBoardPasswordNotification, () => void load());
  useSignals(DEVICES_SIGNAL_TOPICS, () => void load());

  const toggleReveal = (id: EducationBoard["id"]) =>
    setRevealed((current) => {
      const next = new Set(current);
      if (!next.delete(id)) next.add(id);
      return next;
    });

  return (
    <section className="card fade-in-up">
      <h3 className="section-title">{BOARDS_TITLE}</h3>
      {!isApprovalDevice ? (
        <p className="empty-state">{BOARDS_NOT_APPROVAL_DEVICE}</p>
      ) : boards === null ? (
        <p className="empty-state">{LOADING}</p>
      ) : boards.length === 0 ? (
        <p className="empty-state">{BOARDS_EMPTY}</p>
      ) : (
        boards.map((board) => {
          const shown = revealed.has(board.id);
          const password = boardPassword(board);
          return (
            <div key={asText(board.id)} className="device-row card">
              <div className="device-info">
                <div className="device-name-row">
                  <span className="device-name">{asText(board.sinif) || NO_CLASS}</span>
                  <span className="badge muted">{institutionPill(asText(board.kurumKodu))}</span>
                  {board.locked ? (
                    <span className="badge">{LOCKED}</span>
                  ) : (
                    <span className="badge success">{UNLOCKED}</span>
                  )}
                </div>
                <div className="device-meta">
                  {asText(board.deviceName)}
                  {LAST_SEEN}
                  {formatDateTime(board.lastSeenAt)}
                </div>
                <div className="device-meta">
                  {BOARD_PASSWORD} <code>{shown ? (password ?? NO_PASSWORD) : maskedPassword(password)}</code>
                </div>
              </div>
              <div className="device-actions">
                <button type="button" className="button-secondary button" onClick={() => toggleReveal(board.id)}>
                  {shown ? HIDE : REVEAL}
                </button>
                <button
                  type="button"
                  className="button-secondary button"
                  disabled={!password}
                  onClick={() => {
                    if (password) copyText(password);
                  }}
                >
                  {COPY}
                </button>
              </div>
            </div>
          );
        })
      )}
    </section>
  );
}
