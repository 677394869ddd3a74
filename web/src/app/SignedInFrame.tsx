import type { ReactNode } from "react";
import { useAuth } from "../auth/AuthProvider";
import { ErrorBoundary } from "../components/ErrorBoundary";
import { AppShell } from "./AppShell";
import { NotifyBoundary, SignedInProviders } from "./frameSlots";

/** Everything a signed-in user sees; loaded only once someone is signed in. */
export default function SignedInFrame() {
  return (
    <SignedInProviders>
      <NotifyGate />
    </SignedInProviders>
  );
}

export function NotifyGate() {
  const { me } = useAuth();
  if (!me) return null;
  return (
    <NotifyBoundary>
      <ErrorBoundary frame={frameFallback}>
        <AppShell />
      </ErrorBoundary>
    </NotifyBoundary>
  );
}

// Nothing of the frame is left to hold the card, nor to move the window by.
const frameFallback = (card: ReactNode) => (
  <div className="login-screen" data-velto-drag-region="">
    {card}
  </div>
);
