import { useRef, useState, type FormEvent } from "react";
import { useAuth } from "../auth/AuthProvider";
import { useDialog } from "../components/useDialog";
import { ACCOUNT_PATH } from "../lib/apiPaths";
import { apiDelete } from "../lib/bridge";
import { errorText } from "../lib/errorText";
import { DELETE_FAILED } from "./securityTexts";

export function DeleteAccountCard() {
  const { logout } = useAuth();
  const [open, setOpen] = useState(false);
  const [password, setPassword] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [deleting, setDeleting] = useState(false);

  const canSubmit = !deleting && password !== "";

  const close = () => {
    setOpen(false);
    setPassword("");
    setError(null);
  };

  const formRef = useRef<HTMLFormElement>(null);
  // The button that opened the form is replaced by it; the one shown after it closes takes focus.
  const openerRef = useRef<HTMLButtonElement>(null);
  // Escape leaves a typed password alone; "Vazgeç" gives it up.
  useDialog(
    formRef,
    () => {
      if (password === "") close();
    },
    { open, returnFocusTo: openerRef },
  );

  // Typing the password and submitting it is the confirmation.
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!canSubmit) return;
    setError(null);
    setDeleting(true);
    try {
      await apiDelete(ACCOUNT_PATH, { password });
      await logout();
    } catch (err) {
      setError(errorText(err, DELETE_FAILED));
    } finally {
      setDeleting(false);
    }
  };

  return (
    <section className="card fade-in-up security-danger-card">
      <h3 className="section-title">Hesabı Sil</h3>
      <p className="empty-state">
        Bu işlem geri alınamaz. Tüm mailleriniz, cihazlarınız ve verileriniz kalıcı olarak silinir.
      </p>
      {open ? (
        <form ref={formRef} className="security-form" onSubmit={(event) => void submit(event)}>
          <div className="field">
            <label htmlFor="deletePassword">Şifrenizi girerek onaylayın</label>
            <input
              id="deletePassword"
              type="password"
              autoComplete="current-password"
              autoFocus
              value={password}
              onChange={(event) => setPassword(event.target.value)}
            />
          </div>
          {error !== null && <div className="error-text">{error}</div>}
          <div className="security-actions">
            <button type="submit" className="button-danger button" disabled={!canSubmit}>
              {deleting ? "Siliniyor…" : "Kalıcı Olarak Sil"}
            </button>
            <button type="button" className="button-ghost" onClick={close}>
              Vazgeç
            </button>
          </div>
        </form>
      ) : (
        <button ref={openerRef} type="button" className="button-danger button" onClick={() => setOpen(true)}>
          Hesabımı Sil
        </button>
      )}
    </section>
  );
}
