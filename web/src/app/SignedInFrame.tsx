import type { ReactNode } from "react";
import { useAuth } from "../auth/AuthProvider";
import { ErrorBoundary } from "../components/ErrorBoundary";
import { DownloadsProvider } from "../downloads";
import { NotifyProvider } from "../notify/NotifyProvider";
import { AppShell } from "./AppShell";

/** Everything a signed-in user sees; loaded only once someone is signed in. */
export default function SignedInFrame() {
  return (
    <DownloadsProvider>
      <NotifyGate />
    </DownloadsProvider>
  );
}

export function NotifyGate() {
  const { me } = useAuth();
  if (!me) return null;
  return (
    <NotifyProvider>
      <ErrorBoundary frame={frameFallback}>
        <AppShell />
      </ErrorBoundary>
    </NotifyProvider>
  );
}

// Nothing of the frame is left to hold the card, nor to move the window by.
const frameFallback = (card: ReactNode) => (
  <div className="login-screen" data-velto-drag-region="">
    {card}
  </div>
);
