import { randomBytes, randomInt } from "node:crypto";

/** Unguessable bearer value for cookies (session, device). */
export function newSecretToken(): string {
  return randomBytes(32).toString("base64url");
}

/** Approval ids double as the poll's bearer, so they are random too. */
export function newApprovalId(): string {
  return randomBytes(16).toString("hex");
}

/** Six digits the user can type on the approval device instead of tapping approve. */
export function newFallbackCode(): string {
  return String(randomInt(0, 1_000_000)).padStart(6, "0");
}

/** Names an installation to the notification service; not a secret, only unique. */
export function newInstallationId(): string {
  return randomBytes(16).toString("hex");
}
