import type { ReactNode } from "react";
import { AuthProvider, useAuth } from "../auth/AuthProvider";

export const SIGNED_OUT_TEXT = "Oturum kapalı";

function Gate({ children }: { children: ReactNode }) {
  const { booting, me } = useAuth();
  if (booting) return null;
  return me ? <>{children}</> : <p>{SIGNED_OUT_TEXT}</p>;
}

/**
 * The real session provider around `children`, shown once the profile has
 * loaded and replaced by a plain line once signed out. The bridge double must
 * answer `has_session` and GET /auth/me.
 */
export function SignedIn({ children }: { children: ReactNode }) {
  return (
    <AuthProvider>
      <Gate>{children}</Gate>
    </AuthProvider>
  );
}
