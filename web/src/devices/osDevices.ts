import type * as wire from "@velto/wire";

// What the account's VeltoOS devices report: crash reports and education
// boards, read with ids of either type.

export interface CrashReport extends Omit<wire.CrashReportSummary, "id"> {
  id: number | string;
}

export interface CrashReportDetail extends CrashReport {
  log: string;
}

export interface EducationBoard extends Omit<wire.EducationBoard, "id" | "password"> {
  id: number | string;
  /** May be left out; read it through boardPassword. */
  password?: string | null;
}

/** A board's password as text; a value that is neither text nor number counts as none. */
export function boardPassword(board: EducationBoard): string | null {
  const password: unknown = board.password;
  return typeof password === "string" || typeof password === "number" ? String(password) : null;
}

/** A hidden password: one bullet per character, at least 4 and at most 12 (4 without one). */
export function maskedPassword(password: string | null | undefined): string {
  const length = password == null ? 4 : Math.min(12, Math.max(4, password.length));
  return "•".repeat(length);
}
