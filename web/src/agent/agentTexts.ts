import { formatDateTime } from "../lib/dates";

// Shown when a failure is not an ApiError (whose own message wins).
export const LOAD_FAILED = "Velto Agent bilgileri yüklenemedi.";
export const TOKEN_FAILED = "Jeton oluşturulamadı.";
export const INSTALL_FAILED = "Kurulum kuyruğa eklenemedi.";

export const installQueuedText = (packageName: string): string => `${packageName} kurulum kuyruğuna eklendi.`;

/** The pill class of an install status; every status outside the three is muted. */
export function statusBadgeClass(status: string): string {
  if (status === "SUCCESS") return "badge success";
  if (status === "FAILED") return "badge danger";
  return "badge muted";
}

export const originLabel = (origin: string): string => (origin === "AGENT_REPORT" ? "Agent Raporu" : "Uzaktan Kurulum");

/** A date of this view: "—" when there is none. */
export function agentDate(value: string | null | undefined): string {
  return value ? formatDateTime(value) : "—";
}

/** " · 2.5 MB" for a non-zero size, else nothing. */
export function sizeSuffix(sizeBytes: number | null | undefined): string {
  return sizeBytes ? ` · ${(sizeBytes / 1_000_000).toFixed(1)} MB` : "";
}
