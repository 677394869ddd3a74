/** Stands in for a screen whose module is not part of this build yet. */
export function NotReady() {
  return <p className="empty-state">Bu ekran henüz hazır değil.</p>;
}
