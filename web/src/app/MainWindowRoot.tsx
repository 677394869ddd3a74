import { AuthProvider, useAuth } from "../auth/AuthProvider";
import { LoginScreen } from "../auth/LoginScreen";
import { AppShell } from "./AppShell";
import { BootSplash } from "./BootSplash";
import { NotifyBoundary, SignedInProviders } from "./frameSlots";

export function MainWindowRoot() {
  return (
    <AuthProvider>
      <AuthGate />
    </AuthProvider>
  );
}

export function AuthGate() {
  const { booting, me } = useAuth();
  if (booting) return <BootSplash />;
  if (!me) return <LoginScreen />;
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
