import { lazy, Suspense, useEffect } from "react";
import { AuthProvider, useAuth } from "../auth/AuthProvider";
import { LoginScreen } from "../auth/LoginScreen";
import { BootSplash } from "./BootSplash";

// The sign-in screen is the first screen of most starts: the frame's code stays
// out of it and loads (from the app's own files) once that screen is up, while
// the user types or waits for the approval, so that signing in finds it ready.
let frameModule: ReturnType<typeof importFrame> | null = null;
function importFrame() {
  return import("./SignedInFrame");
}

/** The frame's module, loaded once; a failed load is tried again on the next call. */
export function loadSignedInFrame(): Promise<typeof import("./SignedInFrame")> {
  if (frameModule === null) {
    const loading = importFrame();
    frameModule = loading;
    loading.catch(() => {
      if (frameModule === loading) frameModule = null;
    });
  }
  return frameModule;
}

const SignedInFrame = lazy(loadSignedInFrame);

/**
 * Loads the frame's module once the sign-in screen has been painted (its fonts
 * in, one frame drawn): reading the module must not hold up that first frame.
 * Returns the function that cancels a load not yet started.
 */
function preloadAfterFirstPaint(): () => void {
  let cancelled = false;
  let frame: number | undefined;
  let timer: ReturnType<typeof setTimeout> | undefined;
  void Promise.resolve(document.fonts?.ready).then(() => {
    if (cancelled) return;
    frame = requestAnimationFrame(() => {
      timer = setTimeout(() => void loadSignedInFrame().catch(() => undefined), 0);
    });
  });
  return () => {
    cancelled = true;
    if (frame !== undefined) cancelAnimationFrame(frame);
    clearTimeout(timer);
  };
}

export function MainWindowRoot() {
  return (
    <AuthProvider>
      <AuthGate />
    </AuthProvider>
  );
}

export function AuthGate() {
  const { booting, me } = useAuth();
  const onSignInScreen = !booting && !me;
  useEffect(() => (onSignInScreen ? preloadAfterFirstPaint() : undefined), [onSignInScreen]);
  if (booting) return <BootSplash />;
  if (!me) return <LoginScreen />;
  return (
    <Suspense fallback={<BootSplash />}>
      <SignedInFrame />
    </Suspense>
  );
}
