import { agentDate, originLabel, statusBadgeClass } from "./agentTexts";
import type { InstallActivity } from "./agentTypes";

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
              <tr key={String(entry.id)}>
                <td>
                  {entry.packageName}
                  {entry.version ? ` (${entry.version})` : ""}
                </td>
                <td>{entry.deviceName}</td>
                <td>{originLabel(entry.origin)}</td>
                <td>
                  <span className={statusBadgeClass(entry.status)}>{entry.status}</span>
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
