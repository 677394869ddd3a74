export function BootSplash() {
  return (
    <div className="login-screen" data-velto-drag-region="">
      <div className="login-card glass-strong">
        <div className="login-logo">V</div>
        <p className="login-subtitle" style={{ margin: 0 }}>
          Velto Panel yükleniyor…
        </p>
      </div>
    </div>
  );
}
