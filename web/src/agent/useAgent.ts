import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { AGENT_TOKEN_PATH, STATUS_PATH, STORE_APPS_PATH, STORE_INSTALL_PATH } from "../lib/apiPaths";
import { apiGet, apiPost } from "../lib/bridge";
import { runBusyCall, type BusyCallView } from "../lib/busyCall";
import { asText, recordsWithIds } from "../lib/serviceText";
import { errorText } from "../lib/errorText";
import { INSTALL_FAILED, installQueuedText, LOAD_FAILED, TOKEN_FAILED } from "./agentTexts";
import type { AgentDevice, AgentId, OsStatus, StoreApp } from "./agentTypes";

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
      const [nextStatus, nextApps] = await Promise.all([
        apiGet<OsStatus>(STATUS_PATH),
        apiGet<StoreApp[]>(STORE_APPS_PATH),
      ]);
      setStatus(nextStatus);
      setApps(nextApps);
      // A chosen target is never changed by a reload.
      if (target.current === "") chooseTarget(defaultTarget(recordsWithIds<AgentDevice>(nextStatus?.devices)));
    } catch (err) {
      setError(errorText(err, LOAD_FAILED));
    }
  }, [chooseTarget]);

  useEffect(() => {
    void load();
  }, [load]);

  const tokenCall = useMemo<BusyCallView<AgentId>>(() => ({ setBusy: setTokenBusyId, reload: load, setError }), [load]);
  const installCall = useMemo<BusyCallView<string>>(
    () => ({ setBusy: setInstallingPackage, reload: load, setError }),
    [load],
  );

  const issueToken = useCallback(
    (deviceId: AgentId) =>
      runBusyCall(tokenCall, deviceId, TOKEN_FAILED, async () => {
        const reply = await apiPost<{ token?: unknown } | null>(AGENT_TOKEN_PATH, { deviceId });
        const token = asText(reply?.token);
        // Without a token there is nothing to pair the device with: a failure.
        if (token === "") throw new Error("no token in the reply");
        setTokens((current) => new Map(current).set(deviceId, token));
      }),
    [tokenCall],
  );

  const install = useCallback(
    async (packageName: string) => {
      const deviceId = target.current;
      if (deviceId === "") return;
      setNotice(null);
      await runBusyCall(installCall, packageName, INSTALL_FAILED, async () => {
        await apiPost(STORE_INSTALL_PATH, { deviceId, packageName });
        setNotice(installQueuedText(packageName));
      });
    },
    [installCall],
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
