import type { ReactNode } from "react";
import { useAuth } from "../auth/AuthProvider";
import { Avatar } from "../components/Avatar";
import { formatDateTime } from "../lib/dates";
import { DashboardCounters } from "./DashboardCounters";
import { accountTypeLabel, NO_LINKED_IDENTITIES, WELCOME } from "./dashboardTexts";

function InfoTile({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="card info-tile">
      <div className="info-tile-label">{label}</div>
      <div className="info-tile-value">{children}</div>
    </div>
  );
}

/** The first section after sign-in: the profile at a glance. It only reads. */
export function DashboardView() {
  const { me } = useAuth();
  if (!me) return null;
  const { current, device, linkedIdentities, studentProfile } = me;

  return (
    <>
      <div className="view-hero fade-in-up dashboard-hero">
        <Avatar avatarUrl={current.avatarUrl} address={current.eveltoAddress} size={64} className="sidebar-avatar" />
        <div>
          <div className="view-hero-eyebrow">{WELCOME}</div>
          <h2 className="view-hero-title">{current.eveltoAddress}</h2>
        </div>
      </div>

      <DashboardCounters isApprovalDevice={device.isApprovalDevice} />

      <section className="card fade-in-up">
        <h3 className="section-title">Hesap Bilgileri</h3>
        <div className="info-grid">
          <InfoTile label="E-Velto Adresi">{current.eveltoAddress}</InfoTile>
          <InfoTile label="E-Kimlik">{current.eKimlik}</InfoTile>
          <InfoTile label="Hesap Türü">{accountTypeLabel(current.accountType)}</InfoTile>
          <InfoTile label="Dil">{current.locale.toUpperCase()}</InfoTile>
          <InfoTile label="Kayıt Tarihi">{formatDateTime(current.createdAt)}</InfoTile>
          {studentProfile && (
            <>
              <InfoTile label="Okul">{studentProfile.schoolName}</InfoTile>
              <InfoTile label="Sınıf">{studentProfile.gradeLevel}</InfoTile>
            </>
          )}
        </div>
      </section>

      <div className="view-grid-2">
        <section className="card fade-in-up">
          <h3 className="section-title">Bu Cihaz</h3>
          <div className="info-grid">
            <InfoTile label="Cihaz Adı">{device.deviceName}</InfoTile>
            <InfoTile label="Onay Cihazı">
              {device.isApprovalDevice ? <span className="badge success">Evet</span> : <span className="badge muted">Hayır</span>}
            </InfoTile>
          </div>
        </section>
        <section className="card fade-in-up">
          <h3 className="section-title">Bağlı Kimlikler</h3>
          {linkedIdentities.length === 0 ? (
            <p className="empty-state">{NO_LINKED_IDENTITIES}</p>
          ) : (
            <div className="linked-list">
              {linkedIdentities.map((identity) => (
                <div key={identity.eKimlik} className="linked-row">
                  <span className="dashboard-identity">{identity.eveltoAddress}</span>
                  <span className="badge muted dashboard-identity-type">{accountTypeLabel(identity.accountType)}</span>
                </div>
              ))}
            </div>
          )}
        </section>
      </div>
    </>
  );
}
