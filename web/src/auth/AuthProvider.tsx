import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import type * as wire from "@velto/wire";
import { LOGIN_PATH, LOGOUT_PATH, loginApprovalPath, ME_PATH, NEW_DEVICE_LOGIN_PATH } from "../lib/apiPaths";
import { ApiError, apiGet, apiPost, hasSession } from "../lib/bridge";
import { errorText } from "../lib/errorText";
import { isRecord } from "../lib/serviceText";
import type { Me } from "../lib/types";

/** Sent with both sign-in requests so the service can name the session. */
export const CLIENT_NAME = "Velto Panel";
export const APPROVAL_POLL_INTERVAL_MS = 2500;

export const LOGIN_FAILED_TEXT = "Giriş yapılamadı.";
export const APPROVAL_DENIED_TEXT = "Giriş isteği reddedildi.";
export const APPROVAL_EXPIRED_TEXT = "Onay süresi doldu, tekrar deneyin.";
export const APPROVAL_NOT_FOUND_TEXT = "Onay isteği bulunamadı, tekrar deneyin.";

/** A sign-in that waits for approval on the account's approval device. */
export type PendingLogin = Omit<wire.PendingApproval, "status">;

export interface AuthContextValue {
  booting: boolean;
  me: Me | null;
  pending: PendingLogin | null;
  loginError: string | null;
  submitting: boolean;
  /** Never rejects; every failure ends in `loginError`. */
  login: (identifier: string, password: string) => Promise<void>;
  /** Stops waiting for the approval; the service is not told. */
  cancelPending: () => void;
  /** Never rejects; the page is signed out whatever the service answers. */
  logout: () => Promise<void>;
  /** Rejects with the bridge's ApiError and leaves `me` as it was. */
  refreshMe: () => Promise<void>;
}

const AuthContext = createContext<AuthContextValue | null>(null);

interface RunningPoll {
  timer: ReturnType<typeof setInterval>;
  seq: number;
}

function isNotFound(err: unknown): boolean {
  return err instanceof ApiError && err.status === 404;
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [booting, setBooting] = useState(true);
  const [me, setMe] = useState<Me | null>(null);
  const [pending, setPending] = useState<PendingLogin | null>(null);
  const [loginError, setLoginError] = useState<string | null>(null);
  const [submitting, setSubmitting] = useState(false);

  const pollRef = useRef<RunningPoll | null>(null);
  // Bumped by every poll start so answers of an earlier poll can be told apart.
  const pollSeqRef = useRef(0);

  const stopPoll = useCallback(() => {
    if (pollRef.current) {
      clearInterval(pollRef.current.timer);
      pollRef.current = null;
    }
  }, []);

  const refreshMe = useCallback(async () => {
    const profile = await apiGet<Me>(ME_PATH);
    setMe(profile);
  }, []);

  const startPoll = useCallback(
    (approvalId: string) => {
      stopPoll();
      const seq = ++pollSeqRef.current;
      // Requests overlap (each may take far longer than the interval); an answer
      // that arrives after its poll was stopped or replaced must not touch the
      // state of a later sign-in or of a cancelled one.
      const isLive = () => pollRef.current?.seq === seq;

      const endWith = (error: string | null) => {
        stopPoll();
        setPending(null);
        if (error !== null) setLoginError(error);
      };

      const tick = () => {
        apiGet<unknown>(loginApprovalPath(approvalId)).then(
          (reply) => {
            if (!isLive()) return;
            const status = isRecord(reply) ? reply.status : undefined;
            if (status === "APPROVED") {
              endWith(null);
              refreshMe().catch((err: unknown) => {
                if (isNotFound(err) && pollSeqRef.current === seq) endWith(APPROVAL_NOT_FOUND_TEXT);
              });
            } else if (status === "DENIED") {
              endWith(APPROVAL_DENIED_TEXT);
            } else if (status === "EXPIRED") {
              endWith(APPROVAL_EXPIRED_TEXT);
            }
            // Anything else: still waiting, the next tick asks again.
          },
          (err: unknown) => {
            if (!isLive()) return;
            // Other failures (time-outs, 5xx, no network) are retried by the next tick.
            if (isNotFound(err)) endWith(APPROVAL_NOT_FOUND_TEXT);
          },
        );
      };

      pollRef.current = { timer: setInterval(tick, APPROVAL_POLL_INTERVAL_MS), seq };
    },
    [stopPoll, refreshMe],
  );

  const login = useCallback(
    async (identifier: string, password: string) => {
      setSubmitting(true);
      setLoginError(null);
      try {
        // Only the sign-in request itself switches to the new-device request;
        // a failing profile load after it is an ordinary failure.
        let signedIn = false;
        try {
          await apiPost(LOGIN_PATH, {
            eveltoAddress: identifier,
            password,
            clientName: CLIENT_NAME,
          } satisfies wire.LoginBody);
          signedIn = true;
        } catch (err) {
          if (!(err instanceof ApiError && err.code === "UNKNOWN_DEVICE")) throw err;
        }
        if (signedIn) {
          await refreshMe();
          return;
        }

        const reply = await apiPost<unknown>(NEW_DEVICE_LOGIN_PATH, {
          identifier,
          password,
          clientName: CLIENT_NAME,
        } satisfies wire.NewDeviceLoginBody);
        if (!isRecord(reply)) throw new Error("new-device sign-in answered without a record");
        if (reply.status === "PENDING_APPROVAL") {
          // Without an id there is nothing to poll.
          if (typeof reply.approvalId !== "string" || reply.approvalId === "") {
            throw new Error("approval request answered without an id");
          }
          const approval: PendingLogin = {
            approvalId: reply.approvalId,
            fallbackCode: String(reply.fallbackCode ?? ""),
            expiresAt: String(reply.expiresAt ?? ""),
          };
          setPending(approval);
          startPoll(approval.approvalId);
          return;
        }
        // The service accepted this device at once.
        await refreshMe();
      } catch (err) {
        setLoginError(errorText(err, LOGIN_FAILED_TEXT));
      } finally {
        setSubmitting(false);
      }
    },
    [refreshMe, startPoll],
  );

  const cancelPending = useCallback(() => {
    stopPoll();
    setPending(null);
  }, [stopPoll]);

  const logout = useCallback(async () => {
    stopPoll();
    try {
      await apiPost(LOGOUT_PATH);
    } catch {
      // Signed out locally whatever the service says; its cookies expire on their own.
    }
    setMe(null);
    setPending(null);
  }, [stopPoll]);

  useEffect(() => {
    let active = true;
    void (async () => {
      try {
        if (await hasSession()) {
          const profile = await apiGet<Me>(ME_PATH);
          if (active) setMe(profile);
        }
      } catch {
        if (active) setMe(null);
      } finally {
        if (active) setBooting(false);
      }
    })();
    return () => {
      active = false;
    };
  }, []);

  useEffect(() => stopPoll, [stopPoll]);

  const value = useMemo<AuthContextValue>(
    () => ({ booting, me, pending, loginError, submitting, login, cancelPending, logout, refreshMe }),
    [booting, me, pending, loginError, submitting, login, cancelPending, logout, refreshMe],
  );

  return <AuthContext.Provider value={value}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthContextValue {
  const value = useContext(AuthContext);
  if (!value) throw new Error("useAuth must be used within AuthProvider");
  return value;
}
