import { agentDate, originLabel, statusBadgeClass } from "./agentTexts";
import type { InstallActivity } from "./agentTypes";
import { asText } from "../lib/serviceText";

export function ActivityCard({ activity }: { activity: InstallActivity[] }) {
  return (
    <section className="card fade-in-up">
      <h3 className="section-title">Son Etkinlik</h3>
      {activity.length === 0 ? (
        <p className="empty-state">Henüz bir etkinlik yok.</p>
      ) : (
        <table className="activity-table">
          <thead>
            <tr>
              <th>Paket</th>
              <th>Cihaz</th>
              <th>Kaynak</th>
              <th>Durum</th>
              <th>Tarih</th>
            </tr>
          </thead>
          <tbody>
            {activity.map((entry) => (
              <tr key={asText(entry.id)}>
                <td>
                  {asText(entry.packageName)}
                  {asText(entry.version) ? ` (${asText(entry.version)})` : ""}
                </td>
                <td>{asText(entry.deviceName)}</td>
                <td>{originLabel(entry.origin)}</td>
                <td>
                  <span className={statusBadgeClass(entry.status)}>{asText(entry.status)}</span>
                </td>
                <td>{agentDate(entry.completedAt ?? entry.requestedAt)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
