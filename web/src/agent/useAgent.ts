import { useCallback, useEffect, useRef, useState } from "react";
import { apiGet, apiPost } from "../lib/bridge";
import { asRecords, asText } from "../lib/serviceText";
import { errorText, INSTALL_FAILED, installQueuedText, LOAD_FAILED, TOKEN_FAILED } from "./agentTexts";
import {
  AGENT_TOKEN_PATH,
  STATUS_PATH,
  STORE_APPS_PATH,
  STORE_INSTALL_PATH,
  type AgentDevice,
  type AgentId,
  type OsStatus,
  type StoreApp,
} from "./agentTypes";

/** The device installs go to by default: the first paired one, else the first. */
function defaultTarget(devices: readonly AgentDevice[]): AgentId | "" {
  if (devices.length === 0) return "";
  return (devices.find((device) => device.agentPaired) ?? devices[0]).id;
}

/** Devices, catalogue and installs of the agent view; nothing lives beyond the visit. */
export function useAgent() {
  const [status, setStatus] = useState<OsStatus | null>(null);
  const [apps, setApps] = useState<StoreApp[] | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [tokens, setTokens] = useState<ReadonlyMap<AgentId, string>>(() => new Map());
  const [tokenBusyId, setTokenBusyId] = useState<AgentId | null>(null);
  const [installTarget, setInstallTarget] = useState<AgentId | "">("");
  const [installingPackage, setInstallingPackage] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);

  // Read by loads and installs that outlive the render that started them.
  const target = useRef(installTarget);
  target.current = installTarget;

  const chooseTarget = useCallback((value: AgentId | "") => {
    target.current = value;
    setInstallTarget(value);
  }, []);

  const load = useCallback(async () => {
    setError(null);
    try {
      const [nextStatus, nextApps] = await Promise.all([apiGet<OsStatus>(STATUS_PATH), apiGet<StoreApp[]>(STORE_APPS_PATH)]);
      setStatus(nextStatus);
      setApps(nextApps);
      // A chosen target is never changed by a reload.
      if (target.current === "") chooseTarget(defaultTarget(asRecords<AgentDevice>(nextStatus?.devices)));
    } catch (err) {
      setError(errorText(err, LOAD_FAILED));
    }
  }, [chooseTarget]);

  useEffect(() => {
    void load();
  }, [load]);

  const issueToken = useCallback(
    async (deviceId: AgentId) => {
      setTokenBusyId(deviceId);
      try {
        const reply = await apiPost<{ token?: unknown } | null>(AGENT_TOKEN_PATH, { deviceId });
        const token = asText(reply?.token);
        // Without a token there is nothing to pair the device with.
        if (token === "") {
          setError(TOKEN_FAILED);
          return;
        }
        setTokens((current) => new Map(current).set(deviceId, token));
        void load();
      } catch (err) {
        setError(errorText(err, TOKEN_FAILED));
      } finally {
        setTokenBusyId(null);
      }
    },
    [load],
  );

  const install = useCallback(
    async (packageName: string) => {
      const deviceId = target.current;
      if (deviceId === "") return;
      setInstallingPackage(packageName);
      setNotice(null);
      try {
        await apiPost(STORE_INSTALL_PATH, { deviceId, packageName });
        setNotice(installQueuedText(packageName));
        void load();
      } catch (err) {
        setError(errorText(err, INSTALL_FAILED));
      } finally {
        setInstallingPackage(null);
      }
    },
    [load],
  );

  return {
    status,
    apps,
    error,
    tokens,
    tokenBusyId,
    installTarget,
    installingPackage,
    notice,
    load,
    issueToken,
    install,
    chooseTarget,
  };
}

export type AgentState = ReturnType<typeof useAgent>;
