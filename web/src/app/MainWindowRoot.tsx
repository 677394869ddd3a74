import { lazy, Suspense } from "react";
import { AuthProvider, useAuth } from "../auth/AuthProvider";
import { LoginScreen } from "../auth/LoginScreen";
import { BootSplash } from "./BootSplash";

// The sign-in screen is the first screen of most starts: the frame's code stays
// out of it and loads (from the app's own files) when a profile arrives.
const SignedInFrame = lazy(() => import("./SignedInFrame"));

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
    <Suspense fallback={<BootSplash />}>
      <SignedInFrame />
    </Suspense>
  );
}
