import { Suspense, use, useEffect } from "react";
import { AuthProvider, useAuth } from "../auth/AuthProvider";
import { LoginScreen } from "../auth/LoginScreen";
import { BootSplash } from "./BootSplash";

// The sign-in screen is the first screen of most starts: the frame's code stays
// out of it and loads (from the app's own files) once that screen is up, while
// the user types or waits for the approval, so that signing in finds it ready.
let frameModule: ReturnType<typeof importFrame> | null = null;
// The frame's component once its module is in. A lazy component would suspend
// on its first render even with its module loaded long before, and React then
// holds the splash it fell back to for its throttle (300 ms) before the frame.
let LoadedFrame: (typeof import("./SignedInFrame"))["default"] | null = null;
function importFrame() {
  return import("./SignedInFrame").then((module) => {
    LoadedFrame = module.default;
    return module;
  });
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

/** The frame, or a wait for its module (under a Suspense boundary) when it is not in yet. */
function SignedInFrame() {
  const Frame = LoadedFrame ?? use(loadSignedInFrame()).default;
  return <Frame />;
}

/**
 * Reads every font face the style sheet declares (the app's own files, a few
 * dozen KB each): the frame uses weights the sign-in screen does not, and a
 * face read only when the frame first asks for it shows its text in the
 * fallback font for a moment and lays the frame out twice.
 */
function loadAllFaces() {
  if (!document.fonts) return;
  for (const face of document.fonts) {
    if (face.status === "unloaded") void face.load().catch(() => undefined);
  }
}

/**
 * Loads the frame's module (and the fonts it uses) once the sign-in screen has been painted (its fonts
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
      timer = setTimeout(() => {
        void loadSignedInFrame().catch(() => undefined);
        loadAllFaces();
      }, 0);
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
