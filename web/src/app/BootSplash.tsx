export function BootSplash() {
  return (
    <div className="login-screen" data-velto-drag-region="">
      <div className="login-card login-splash glass-strong">
        <div className="login-logo">V</div>
        <p className="login-subtitle">Velto Panel yükleniyor…</p>
      </div>
    </div>
  );
}
