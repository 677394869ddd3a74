import { useCallback, useEffect, useMemo, useState } from "react";
import { approvalRolePath, devicePath, DEVICES_PATH } from "../lib/apiPaths";
import { apiDelete, apiGet, apiPatch } from "../lib/bridge";
import { runBusyCall, type BusyCallView } from "../lib/busyCall";
import { asText, recordsWithIds } from "../lib/serviceText";
import { confirmDialog } from "../lib/shell";
import { useSignals } from "../notify/useSignals";
import { errorText } from "../lib/errorText";
import { LOAD_FAILED, REMOVE_FAILED, removeQuestion, RENAME_FAILED, ROLE_FAILED } from "./deviceTexts";
import type { Device, DeviceId } from "./deviceTypes";

export const DEVICE_SIGNAL_TOPICS: readonly string[] = ["velto_id.devices"];

/** The row whose name is being edited, with the text of its field. */
export interface RenameDraft {
  id: DeviceId;
  text: string;
}

/** The device list and its actions; the service holds the devices, the view only what it draws. */
export function useDevices() {
  const [devices, setDevices] = useState<Device[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [draft, setDraft] = useState<RenameDraft | null>(null);
  const [busyId, setBusyId] = useState<DeviceId | null>(null);

  const load = useCallback(async () => {
    setError(null);
    try {
      setDevices(recordsWithIds<Device>(await apiGet(DEVICES_PATH)));
    } catch (err) {
      setError(errorText(err, LOAD_FAILED));
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);
  useSignals(DEVICE_SIGNAL_TOPICS, () => void load());

  // One mark for all actions: the newest action takes it, the first to end clears it.
  const busy = useMemo<BusyCallView<DeviceId>>(() => ({ setBusy: setBusyId, reload: load, setError }), [load]);

  const startRename = useCallback((device: Device) => setDraft({ id: device.id, text: asText(device.deviceName) }), []);
  const editRename = useCallback(
    (text: string) => setDraft((current) => (current ? { ...current, text } : current)),
    [],
  );
  const cancelRename = useCallback(() => setDraft(null), []);

  const saveRename = useCallback(async () => {
    if (draft === null) return;
    const deviceName = draft.text.trim();
    if (deviceName === "") return;
    const { id } = draft;
    await runBusyCall(busy, id, RENAME_FAILED, async () => {
      await apiPatch(devicePath(id), { deviceName });
      // Editing may have moved to another row meanwhile; that one stays open.
      setDraft((current) => (current?.id === id ? null : current));
    });
  }, [draft, busy]);

  const toggleApprovalRole = useCallback(
    async (device: Device) => {
      await runBusyCall(busy, device.id, ROLE_FAILED, () =>
        apiPatch(approvalRolePath(device.id), { enabled: !device.isApprovalDevice }),
      );
    },
    [busy],
  );

  const remove = useCallback(
    async (device: Device) => {
      try {
        if (!(await confirmDialog(removeQuestion(asText(device.deviceName))))) return;
      } catch (err) {
        setError(errorText(err, REMOVE_FAILED));
        return;
      }
      await runBusyCall(busy, device.id, REMOVE_FAILED, () => apiDelete(devicePath(device.id)));
    },
    [busy],
  );

  return {
    devices,
    error,
    draft,
    busyId,
    load,
    startRename,
    editRename,
    cancelRename,
    saveRename,
    toggleApprovalRole,
    remove,
  };
}
