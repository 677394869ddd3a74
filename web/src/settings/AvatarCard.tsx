import { useRef, useState, type ChangeEvent } from "react";
import { useAuth } from "../auth/AuthProvider";
import { Avatar } from "../components/Avatar";
import { AVATAR_PATH } from "../lib/apiPaths";
import { apiDelete, avatarUpload } from "../lib/bridge";
import type { Me } from "../lib/types";
import { downscaleImageToJpeg } from "./downscaleImage";
import { AVATAR_ACCEPT, avatarErrorText } from "./settingsTexts";

export function AvatarCard() {
  const { me, refreshMe } = useAuth();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  // Shown only while a profile is loaded.
  if (!me) return null;
  const { avatarUrl, eveltoAddress = "" }: Partial<Me["current"]> = me.current ?? {};

  const upload = async (event: ChangeEvent<HTMLInputElement>) => {
    const input = event.currentTarget;
    const file = input.files?.[0];
    if (!file) return;
    setBusy(true);
    setError(null);
    try {
      const bytes = await downscaleImageToJpeg(file);
      // The failure stays the raw text: it carries the service's error code.
      await avatarUpload(bytes);
      await refreshMe();
    } catch (err) {
      setError(avatarErrorText(err));
    } finally {
      setBusy(false);
      // Without this, choosing the same file again fires no change.
      input.value = "";
    }
  };

  const remove = async () => {
    setBusy(true);
    try {
      await apiDelete(AVATAR_PATH);
      await refreshMe();
    } catch {
      // The picture stays as it is; nothing to tell.
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="card fade-in-up">
      <h3 className="section-title">Profil Resmi</h3>
      <div className="settings-avatar">
        <Avatar avatarUrl={avatarUrl} address={eveltoAddress} size={72} className="sidebar-avatar" />
        <input
          ref={fileInput}
          type="file"
          accept={AVATAR_ACCEPT}
          hidden
          aria-label="Profil resmi dosyası"
          onChange={(event) => void upload(event)}
        />
        <button type="button" className="button" disabled={busy} onClick={() => fileInput.current?.click()}>
          Resim yükle
        </button>
        {avatarUrl && (
          <button type="button" className="button-secondary" disabled={busy} onClick={() => void remove()}>
            Kaldır
          </button>
        )}
      </div>
      <p className="empty-state settings-avatar-note">
        Web panelinde ve Velto mobil uygulamasında da aynı resim görünür; birinde değiştirince hepsinde güncellenir.
      </p>
      {error !== null && <p className="settings-avatar-error">{error}</p>}
    </section>
  );
}
