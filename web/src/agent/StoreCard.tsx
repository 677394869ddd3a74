import { sizeSuffix } from "./agentTexts";
import type { AgentDevice, AgentId, OsStatus, StoreApp } from "./agentTypes";
import { asText, recordsWithIds } from "../lib/serviceText";

export interface StoreCardProps {
  status: OsStatus | null;
  apps: StoreApp[] | null;
  installTarget: AgentId | "";
  installingPackage: string | null;
  notice: string | null;
  onChooseTarget: (value: string) => void;
  onInstall: (packageName: string) => void;
}

export function StoreCard({
  status,
  apps,
  installTarget,
  installingPackage,
  notice,
  onChooseTarget,
  onInstall,
}: StoreCardProps) {
  const paired = recordsWithIds<AgentDevice>(status?.devices).filter((device) => device.agentPaired);
  const catalogue = apps === null ? null : recordsWithIds<StoreApp>(apps);

  return (
    <section className="card fade-in-up">
      <div className="view-toolbar store-header">
        <h3 className="section-title">Velto Store</h3>
        {paired.length > 0 ? (
          <select
            aria-label="Kurulum cihazı"
            value={asText(installTarget)}
            onChange={(event) => onChooseTarget(event.target.value)}
          >
            {paired.map((device) => (
              <option key={asText(device.id)} value={asText(device.id)}>
                {asText(device.deviceName)}
              </option>
            ))}
          </select>
        ) : (
          <span className="badge muted">Kurulum için eşleştirilmiş bir cihaz gerekir</span>
        )}
      </div>
      {notice !== null && <p className="empty-state">{notice}</p>}
      {catalogue === null ? (
        <p className="empty-state">Yükleniyor…</p>
      ) : catalogue.length === 0 ? (
        <p className="empty-state">Katalogda uygulama yok.</p>
      ) : (
        <div className="store-grid">
          {catalogue.map((app) => {
            const installing = installingPackage === app.packageName;
            return (
              <div key={asText(app.id)} className="store-card card">
                <div className="store-card-title">{asText(app.packageName)}</div>
                <div className="store-card-desc">{asText(app.description)}</div>
                <div className="store-card-meta">
                  v{asText(app.version)} · {asText(app.architecture)}
                  {sizeSuffix(app.sizeBytes)}
                </div>
                <button
                  type="button"
                  className="button"
                  disabled={installing || paired.length === 0}
                  onClick={() => onInstall(app.packageName)}
                >
                  {installing ? "Kuyruğa ekleniyor…" : "Cihaza Kur"}
                </button>
              </div>
            );
          })}
        </div>
      )}
    </section>
  );
}
