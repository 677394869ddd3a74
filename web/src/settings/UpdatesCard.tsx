import { restartApp } from "../lib/bridge";
import { checkForUpdate, useUpdateState, type UpdateState } from "../update";

function statusText(update: UpdateState): string {
  switch (update.kind) {
    case "checking":
      return "Denetleniyor…";
    case "up-to-date":
      return "Velto Panel güncel.";
    case "downloading":
      return `${update.version} indiriliyor${update.percent === null ? "…" : ` (%${update.percent})`}`;
    case "ready":
      return `${update.version} kuruldu — uygulamak için yeniden başlatın.`;
    case "error":
      return update.message;
    case "idle":
      return "Yeni sürümler arka planda otomatik indirilip kurulur.";
  }
}

export function UpdatesCard({ version }: { version: string }) {
  const update = useUpdateState();

  const busy = update.kind === "checking" || update.kind === "downloading";

  return (
    <section className="card fade-in-up">
      <h3 className="section-title">Güncellemeler</h3>
      <p>
        Kurulu sürüm: <strong>{version === "" ? "…" : version}</strong>
      </p>
      <p className={update.kind === "error" ? "error-text" : "empty-state"}>{statusText(update)}</p>
      {update.kind === "ready" ? (
        <button type="button" className="button" onClick={() => void restartApp().catch(() => undefined)}>
          Yeniden başlat
        </button>
      ) : (
        <button type="button" className="button-secondary" disabled={busy} onClick={() => void checkForUpdate()}>
          Güncellemeleri denetle
        </button>
      )}
    </section>
  );
}
