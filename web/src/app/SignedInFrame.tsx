import { useAuth } from "../auth/AuthProvider";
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
      <AppShell />
    </NotifyBoundary>
  );
}
