import { copyText } from "../lib/clipboard";
import { agentDate } from "./agentTexts";
import type { AgentDevice, AgentId, OsStatus } from "./agentTypes";
import { asText, recordsWithIds } from "../lib/serviceText";

export interface AgentDevicesCardProps {
  status: OsStatus | null;
  tokens: ReadonlyMap<AgentId, string>;
  tokenBusyId: AgentId | null;
  onIssueToken: (deviceId: AgentId) => void;
}

export function AgentDevicesCard({ status, tokens, tokenBusyId, onIssueToken }: AgentDevicesCardProps) {
  const devices = status === null ? [] : recordsWithIds<AgentDevice>(status.devices);
  return (
    <section className="card fade-in-up">
      <h3 className="section-title">Cihazlarım</h3>
      {status === null ? (
        <p className="empty-state">Yükleniyor…</p>
      ) : devices.length === 0 ? (
        <p className="empty-state">Kayıtlı cihaz yok.</p>
      ) : (
        devices.map((device) => (
          <AgentDeviceRow
            key={asText(device.id)}
            device={device}
            token={tokens.get(device.id)}
            busy={tokenBusyId !== null && tokenBusyId === device.id}
            onIssueToken={() => onIssueToken(device.id)}
          />
        ))
      )}
    </section>
  );
}

interface AgentDeviceRowProps {
  device: AgentDevice;
  token: string | undefined;
  busy: boolean;
  onIssueToken: () => void;
}

function AgentDeviceRow({ device, token, busy, onIssueToken }: AgentDeviceRowProps) {
  return (
    <div className="agent-device-row card">
      <div className="device-info">
        <div className="device-name-row">
          <span className="device-name">{asText(device.deviceName)}</span>
          {asText(device.osName) && <span className="badge muted">{asText(device.osName)}</span>}
          {device.agentPaired ? (
            <span className="badge success">Eşleştirildi</span>
          ) : (
            <span className="badge">Eşleşmemiş</span>
          )}
        </div>
        <div className="device-meta">Son agent görülme: {agentDate(device.lastAgentSeenAt)}</div>
        {token !== undefined && (
          <div className="token-reveal">
            <span>{token}</span>
            <button type="button" className="button-ghost" title="Kopyala" onClick={() => copyText(token)}>
              Kopyala
            </button>
          </div>
        )}
      </div>
      <div className="device-actions">
        <button type="button" className="button-secondary button" disabled={busy} onClick={onIssueToken}>
          {device.agentPaired ? "Yeniden Eşleştir" : "Jeton Oluştur"}
        </button>
      </div>
    </div>
  );
}
