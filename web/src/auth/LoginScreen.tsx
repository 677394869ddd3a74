import { useRef, useState, type FormEvent } from "react";
import { setRememberMe } from "../lib/bridge";
import { LOGIN_FAILED_TEXT, useAuth } from "./AuthProvider";
import { readRememberMe, storeRememberMe } from "./rememberMe";

export function LoginScreen() {
  const { login, pending, cancelPending, loginError, submitting } = useAuth();
  const [identifier, setIdentifier] = useState("");
  const [password, setPassword] = useState("");
  const [remember, setRemember] = useState(readRememberMe);
  // The local flag covers the gap before the provider reports `submitting`
  // (while the remember-me choice is still being handed to the back end).
  const inFlightRef = useRef(false);
  const [localError, setLocalError] = useState<string | null>(null);

  const onSubmit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    const trimmed = identifier.trim();
    if (trimmed === "" || password === "") return;
    if (inFlightRef.current || submitting) return;

    inFlightRef.current = true;
    setLocalError(null);
    try {
      storeRememberMe(remember);
      try {
        // Must reach the back end before the sign-in answer sets its cookies.
        await setRememberMe(remember);
      } catch {
        // Signing in now could keep a session the user asked not to keep.
        setLocalError(LOGIN_FAILED_TEXT);
        return;
      }
      await login(trimmed, password);
    } finally {
      inFlightRef.current = false;
    }
  };

  // A failure of this attempt's own step wins over an error left from an earlier attempt.
  const errorText = localError ?? loginError;

  return (
    <div className="login-screen" data-velto-drag-region="">
      <div className="login-card glass-strong">
        <div className="login-logo">V</div>
        <h1 className="login-title">Velto Panel</h1>
        {pending ? (
          <div className="login-approval fade-in-up">
            <div className="login-approval-ring spin" aria-hidden="true" />
            <p className="login-subtitle">Onay cihazınızda giriş isteğini onaylayın, veya aşağıdaki kodu girin.</p>
            <div className="login-fallback-code">{pending.fallbackCode}</div>
            <button type="button" className="button-ghost" onClick={cancelPending}>
              Vazgeç
            </button>
          </div>
        ) : (
          <>
            <p className="login-subtitle">E-Velto adresiniz veya kullanıcı adınızla giriş yapın.</p>
            <form className="login-form" onSubmit={(event) => void onSubmit(event)}>
              <div className="field">
                <label htmlFor="identifier">E-Velto Adresi / Kullanıcı Adı</label>
                <input
                  id="identifier"
                  type="text"
                  autoFocus
                  placeholder="ad.soyad@evelto.com"
                  autoComplete="username"
                  value={identifier}
                  onChange={(e) => setIdentifier(e.target.value)}
                />
              </div>
              <div className="field">
                <label htmlFor="password">Şifre</label>
                <input
                  id="password"
                  type="password"
                  placeholder="••••••••••"
                  autoComplete="current-password"
                  value={password}
                  onChange={(e) => setPassword(e.target.value)}
                />
              </div>
              <label className="login-remember">
                <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
                Beni Hatırla
              </label>
              {errorText && <div className="error-text">{errorText}</div>}
              <button type="submit" className="button login-submit" disabled={submitting}>
                {submitting ? "Giriş yapılıyor…" : "Giriş Yap"}
              </button>
            </form>
          </>
        )}
      </div>
    </div>
  );
}
