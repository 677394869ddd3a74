import type { ReactNode } from "react";
import { useAuth } from "../auth/AuthProvider";
import { Avatar } from "../components/Avatar";
import { formatDateTime } from "../lib/dates";
import { asRecords, asText } from "../lib/serviceText";
import type { LinkedIdentity, Me } from "../lib/types";
import { DashboardCounters } from "./DashboardCounters";
import { accountTypeLabel, NO_LINKED_IDENTITIES, WELCOME } from "./dashboardTexts";

function InfoTile({ label, className, children }: { label: string; className?: string; children: ReactNode }) {
  return (
    <div className={className ? `card info-tile ${className}` : "card info-tile"}>
      <div className="info-tile-label">{label}</div>
      <div className="info-tile-value">{children}</div>
    </div>
  );
}

/** The first section after sign-in: the profile at a glance. It only reads. */
export function DashboardView() {
  const { me } = useAuth();
  if (!me) return null;
  // Parts of a profile the service left out show as nothing.
  const current: Partial<Me["current"]> = me.current ?? {};
  const device: Partial<Me["device"]> = me.device ?? {};
  const { studentProfile } = me;
  // A row stands for an account: an entry without an address would be a blank one.
  const linkedIdentities = asRecords<LinkedIdentity>(me.linkedIdentities).filter(
    (identity) => asText(identity.eveltoAddress) !== "",
  );

  return (
    <>
      <div className="view-hero fade-in-up dashboard-hero">
        <Avatar
          avatarUrl={current.avatarUrl}
          address={asText(current.eveltoAddress)}
          size={64}
          className="sidebar-avatar"
        />
        <div>
          <div className="view-hero-eyebrow">{WELCOME}</div>
          <h2 className="view-hero-title">{asText(current.eveltoAddress)}</h2>
        </div>
      </div>

      <DashboardCounters isApprovalDevice={device.isApprovalDevice ?? false} />

      <section className="card fade-in-up">
        <h3 className="section-title">Hesap Bilgileri</h3>
        <div className="info-grid">
          <InfoTile label="E-Velto Adresi" className="dashboard-address">
            {asText(current.eveltoAddress)}
          </InfoTile>
          <InfoTile label="E-Kimlik">{asText(current.eKimlik)}</InfoTile>
          <InfoTile label="Hesap Türü">{accountTypeLabel(asText(current.accountType))}</InfoTile>
          <InfoTile label="Dil">{asText(current.locale).toUpperCase()}</InfoTile>
          <InfoTile label="Kayıt Tarihi">{formatDateTime(asText(current.createdAt))}</InfoTile>
          {studentProfile && (
            <>
              <InfoTile label="Okul">{asText(studentProfile.schoolName)}</InfoTile>
              <InfoTile label="Sınıf">{asText(studentProfile.gradeLevel)}</InfoTile>
            </>
          )}
        </div>
      </section>

      <div className="view-grid-2 dashboard-columns">
        <section className="card fade-in-up">
          <h3 className="section-title">Bu Cihaz</h3>
          <div className="info-grid">
            <InfoTile label="Cihaz Adı">{asText(device.deviceName)}</InfoTile>
            <InfoTile label="Onay Cihazı">
              {device.isApprovalDevice ? (
                <span className="badge success">Evet</span>
              ) : (
                <span className="badge muted">Hayır</span>
              )}
            </InfoTile>
          </div>
        </section>
        <section className="card fade-in-up">
          <h3 className="section-title">Bağlı Kimlikler</h3>
          {linkedIdentities.length === 0 ? (
            <p className="empty-state">{NO_LINKED_IDENTITIES}</p>
          ) : (
            <div className="linked-list">
              {linkedIdentities.map((identity, index) => (
                <div key={`${asText(identity.eKimlik)}-${index}`} className="linked-row dashboard-identity-row">
                  <span className="dashboard-identity">{asText(identity.eveltoAddress)}</span>
                  <span className="badge muted dashboard-identity-type">
                    {accountTypeLabel(asText(identity.accountType))}
                  </span>
                </div>
              ))}
            </div>
          )}
        </section>
      </div>
    </>
  );
}
