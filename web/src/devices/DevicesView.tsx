import { useAuth } from "../auth/AuthProvider";
import { CrashReportsCard } from "./CrashReportsCard";
import { EducationBoardsCard } from "./EducationBoardsCard";
import { PendingApprovalsCard } from "./PendingApprovalsCard";
import { asText } from "../lib/serviceText";
import { DeviceRow } from "./DeviceRow";
import { useDevices } from "./useDevices";

export function DevicesView() {
  const { me } = useAuth();
  const isApprovalDevice = me?.device?.isApprovalDevice ?? false;
  const state = useDevices();
  const { devices, draft, busyId } = state;

  return (
    <>
      <div className="view-toolbar fade-in-up">
        <h2>Cihazlar</h2>
        <button type="button" className="button-secondary button" onClick={() => void state.load()}>
          Yenile
        </button>
      </div>
      {state.error !== null && <p className="error-text">{state.error}</p>}
      {isApprovalDevice && <PendingApprovalsCard />}
      <EducationBoardsCard isApprovalDevice={isApprovalDevice} />
      <CrashReportsCard isApprovalDevice={isApprovalDevice} />
      <section className="card fade-in-up" aria-label="Cihaz listesi">
        {devices === null ? (
          <p className="empty-state">Yükleniyor…</p>
        ) : devices.length === 0 ? (
          <p className="empty-state">Hiç cihaz bulunamadı.</p>
        ) : (
          devices.map((device) => (
            <DeviceRow
              key={asText(device.id)}
              device={device}
              draftText={draft !== null && draft.id === device.id ? draft.text : null}
              busy={busyId !== null && busyId === device.id}
              onStartRename={() => state.startRename(device)}
              onEditRename={state.editRename}
              onSaveRename={() => void state.saveRename()}
              onCancelRename={state.cancelRename}
              onToggleRole={() => void state.toggleApprovalRole(device)}
              onRemove={() => void state.remove(device)}
            />
          ))
        )}
      </section>
    </>
  );
}
