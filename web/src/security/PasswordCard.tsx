import { useState, type FormEvent } from "react";
import { PASSWORD_PATH } from "../lib/apiPaths";
import { apiPatch } from "../lib/bridge";
import { errorText } from "../lib/errorText";
import { CHANGE_FAILED } from "./securityTexts";

export function PasswordCard() {
  const [currentPassword, setCurrentPassword] = useState("");
  const [newPassword, setNewPassword] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [changed, setChanged] = useState(false);
  const [saving, setSaving] = useState(false);

  // The service judges the passwords; a field of spaces counts as filled.
  const canSubmit = !saving && currentPassword !== "" && newPassword !== "";

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit) return;
    setError(null);
    setChanged(false);
    setSaving(true);
    try {
      await apiPatch(PASSWORD_PATH, { currentPassword, newPassword });
      setChanged(true);
      setCurrentPassword("");
      setNewPassword("");
    } catch (err) {
      setError(errorText(err, CHANGE_FAILED));
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="card fade-in-up">
      <h3 className="section-title">Şifre Değiştir</h3>
      <form className="security-form" onSubmit={(event) => void submit(event)}>
        <div className="field">
          <label htmlFor="currentPassword">Mevcut Şifre</label>
          <input
            id="currentPassword"
            type="password"
            autoComplete="current-password"
            value={currentPassword}
            onChange={(event) => setCurrentPassword(event.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="newPassword">Yeni Şifre</label>
          <input
            id="newPassword"
            type="password"
            autoComplete="new-password"
            value={newPassword}
            onChange={(event) => setNewPassword(event.target.value)}
          />
        </div>
        {error !== null && <div className="error-text">{error}</div>}
        {changed && <span className="badge success">Şifre güncellendi</span>}
        <button type="submit" className="button" disabled={!canSubmit}>
          {saving ? "Kaydediliyor…" : "Şifreyi Güncelle"}
        </button>
      </form>
    </section>
  );
}
