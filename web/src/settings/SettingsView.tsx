import { useEffect, useRef, useState, type FormEvent, type ReactNode } from "react";
import { LEGAL_PATHS } from "../lib/apiPaths";
import { contactSupport, restartApp } from "../lib/bridge";
import { errorText } from "../lib/errorText";
import { appVersion, openUrl } from "../lib/shell";
import { ensureNotificationPermission } from "../lib/systemNotifications";
import { AvatarCard } from "./AvatarCard";
import { DocumentOverlay } from "./DocumentOverlay";
import { RIBBON_SEGMENTS, RIBBON_SEGMENT_LABELS, THEMES } from "./preferences";
import { RELEASE_NOTES } from "./releaseNotes";
import { useSettings } from "./SettingsProvider";
import { NOTIFICATIONS_REFUSED, PLATFORM_NAME, SUPPORT_ADDRESS, WEBSITE_URL, CONTACT_FAILED } from "./settingsTexts";
import { Switch } from "./Switch";
import { UpdatesCard } from "./UpdatesCard";

type OpenDoc = "kvkk" | "aydinlatma" | "changelog";

function SettingsRow({ title, desc, children }: { title: string; desc: string; children: ReactNode }) {
  return (
    <div className="settings-row">
      <div className="settings-row-label">
        <span className="settings-row-title">{title}</span>
        <span className="settings-row-desc">{desc}</span>
      </div>
      {children}
    </div>
  );
}

export function SettingsView() {
  const settings = useSettings();
  const [notifError, setNotifError] = useState<string | null>(null);
  const [version, setVersion] = useState("");
  const [pinBusy, setPinBusy] = useState(false);
  const pinRunning = useRef(false);
  const [openDoc, setOpenDoc] = useState<OpenDoc | null>(null);
  const [subject, setSubject] = useState("");
  const [body, setBody] = useState("");
  const [sending, setSending] = useState(false);
  const [sendError, setSendError] = useState<string | null>(null);
  const [sent, setSent] = useState(false);

  useEffect(() => {
    let current = true;
    appVersion().then(
      (answer) => {
        if (current) setVersion(answer);
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, []);

  const togglePin = async () => {
    // The ref holds off a second press that lands before the button is disabled.
    if (pinRunning.current) return;
    pinRunning.current = true;
    setPinBusy(true);
    try {
      await (settings.ribbonPinned ? settings.unpinRibbon() : settings.pinRibbon());
    } catch {
      // "NO_MONITOR" and the like: the pinned state stays as it was.
    } finally {
      pinRunning.current = false;
      setPinBusy(false);
    }
  };

  const toggleNotifications = async () => {
    const enabled = settings.notificationsEnabled;
    if (!enabled) {
      if (!(await ensureNotificationPermission())) {
        setNotifError(NOTIFICATIONS_REFUSED);
        return;
      }
      setNotifError(null);
    }
    settings.setNotificationsEnabled(!enabled);
  };

  const trimmedSubject = subject.trim();
  const trimmedBody = body.trim();
  const canSend = !sending && trimmedSubject !== "" && trimmedBody !== "";

  const send = async (event: FormEvent) => {
    event.preventDefault();
    if (trimmedSubject === "" || trimmedBody === "") return;
    setSending(true);
    setSendError(null);
    setSent(false);
    try {
      await contactSupport(trimmedSubject, trimmedBody);
      setSent(true);
      setSubject("");
      setBody("");
    } catch (err) {
      setSendError(errorText(err, CONTACT_FAILED));
    } finally {
      setSending(false);
    }
  };

  return (
    <>
      <div className="view-toolbar fade-in-up">
        <h2>Ayarlar</h2>
      </div>

      <AvatarCard />
      <UpdatesCard version={version} />

      <section className="card fade-in-up">
        <h3 className="section-title">Görünüm</h3>
        <div className="theme-grid">
          {THEMES.map((theme) => (
            <button
              key={theme.key}
              type="button"
              className={theme.key === settings.theme ? "theme-swatch-btn active" : "theme-swatch-btn"}
              onClick={() => settings.setTheme(theme.key)}
            >
              <span
                className="theme-swatch-dot"
                style={{ background: `linear-gradient(135deg, ${theme.swatch[0]}, ${theme.swatch[1]})` }}
              />
              <span className="theme-swatch-label">{theme.label}</span>
            </button>
          ))}
        </div>
      </section>

      <section className="card fade-in-up">
        <h3 className="section-title">Üst Çubuk</h3>
        <SettingsRow title="Üst çubuğu göster" desc="Panelin üstündeki durum şeridini gizler veya gösterir.">
          <Switch
            label="Üst çubuğu göster"
            on={settings.ribbonVisible}
            onToggle={() => settings.setRibbonVisible(!settings.ribbonVisible)}
          />
        </SettingsRow>
        <SettingsRow
          title="Ekranın üstüne sabitle"
          desc="Şeridi, masaüstünün üst paneli gibi ekranın en üstüne, tam genişlikte sabitler."
        >
          <button type="button" className="button-secondary button" disabled={pinBusy} onClick={() => void togglePin()}>
            {settings.ribbonPinned ? "Sabitlemeyi Kaldır" : "Ekranın Üstüne Sabitle"}
          </button>
        </SettingsRow>
        <SettingsRow
          title="Dock Modu"
          desc="Sabitlenmiş çubuğu, saat/tarih/Wi-Fi/pil durumu gösteren bir sistem çubuğuna dönüştürür."
        >
          <Switch label="Dock Modu" on={settings.dockMode} onToggle={() => settings.setDockMode(!settings.dockMode)} />
        </SettingsRow>
        <div className="settings-row settings-row-stack">
          <span className="settings-row-title">Şeritte gösterilecek işaretler</span>
          <div className="segment-grid">
            {RIBBON_SEGMENTS.map((key) => (
              <label key={key} className="segment-check">
                <input type="checkbox" checked={settings.segments[key]} onChange={() => settings.toggleSegment(key)} />
                {RIBBON_SEGMENT_LABELS[key]}
              </label>
            ))}
          </div>
        </div>
      </section>

      <section className="card fade-in-up">
        <h3 className="section-title">Bildirimler</h3>
        <SettingsRow
          title="Bildirimleri etkinleştir"
          desc="Yeni mail, bekleyen cihaz onayı ve indirme durumu için sistem bildirimi gönder."
        >
          <Switch
            label="Bildirimleri etkinleştir"
            on={settings.notificationsEnabled}
            onToggle={() => void toggleNotifications()}
          />
        </SettingsRow>
        {notifError !== null && <p className="error-text">{notifError}</p>}
      </section>

      <section className="card fade-in-up">
        <h3 className="section-title">Yasal</h3>
        <SettingsRow title="Kişisel Verilerin Korunması" desc="KVKK metnini ve aydınlatma metnini görüntüle.">
          <div className="settings-actions">
            <button type="button" className="button-secondary button" onClick={() => setOpenDoc("kvkk")}>
              KVKK Metni
            </button>
            <button type="button" className="button-secondary button" onClick={() => setOpenDoc("aydinlatma")}>
              Aydınlatma Metni
            </button>
          </div>
        </SettingsRow>
      </section>

      <section className="card fade-in-up">
        <h3 className="section-title">İletişim</h3>
        <p className="empty-state">Mesajın doğrudan Velto destek ekibine ({SUPPORT_ADDRESS}) iletilir.</p>
        <form className="settings-form" onSubmit={(event) => void send(event)}>
          <div className="field">
            <label htmlFor="contact-subject">Konu</label>
            <input id="contact-subject" value={subject} onChange={(event) => setSubject(event.target.value)} />
          </div>
          <div className="field">
            <label htmlFor="contact-body">Mesaj</label>
            <textarea id="contact-body" rows={4} value={body} onChange={(event) => setBody(event.target.value)} />
          </div>
          {sendError !== null && <div className="error-text">{sendError}</div>}
          {sent && <span className="badge success">Mesajın gönderildi</span>}
          <button type="submit" className="button" disabled={!canSend}>
            {sending ? "Gönderiliyor…" : "Gönder"}
          </button>
        </form>
      </section>

      <section className="card fade-in-up">
        <h3 className="section-title">Uygulama</h3>
        <p className="empty-state">{`Velto Panel v${version} · ${PLATFORM_NAME}`}</p>
        <div className="settings-actions">
          <button type="button" className="button-secondary button" onClick={() => setOpenDoc("changelog")}>
            Sürüm Notları
          </button>
          <button
            type="button"
            className="button-secondary button"
            onClick={() => void openUrl(WEBSITE_URL).catch(() => undefined)}
          >
            Web Sitesini Ziyaret Et
          </button>
          <button
            type="button"
            className="button-secondary button"
            onClick={() => void restartApp().catch(() => undefined)}
          >
            Uygulamayı Yeniden Başlat
          </button>
        </div>
      </section>

      {openDoc === "changelog" && <DocumentOverlay doc={RELEASE_NOTES} onClose={() => setOpenDoc(null)} />}
      {(openDoc === "kvkk" || openDoc === "aydinlatma") && (
        <DocumentOverlay key={openDoc} fetchPath={LEGAL_PATHS[openDoc]} onClose={() => setOpenDoc(null)} />
      )}
    </>
  );
}
