// What the account's VeltoOS devices report: crash reports and education boards.


export interface CrashReport {
  id: number | string;
  title: string;
  kind: string;
  deviceName: string;
  version: string;
  createdAt: string;
  cpu?: string;
}

export interface CrashReportDetail extends CrashReport {
  log: string;
}

export interface EducationBoard {
  id: number | string;
  sinif: string;
  kurumKodu: string;
  locked: boolean;
  deviceName: string;
  lastSeenAt: string;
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
