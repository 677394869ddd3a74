// Levels and number texts of the status strip, apart from the components so
// they read (and test) as plain functions.

export const RIBBON_PROBE_INTERVAL_MS = 25_000;
export const DOCK_STATUS_INTERVAL_MS = 30_000;
export const CLOCK_INTERVAL_MS = 1_000;

export type RibbonLevel = "ok" | "warn" | "bad";

/** At most 150 ms is ok, at most 400 ms warn, anything higher bad. */
export function latencyLevel(latencyMs: number): RibbonLevel {
  if (latencyMs <= 150) return "ok";
  if (latencyMs <= 400) return "warn";
  return "bad";
}

/** The shortest decimal form: 12.0 reads "12", 12.3 reads "12.3". */
export function formatMbps(mbps: number): string {
  return String(mbps);
}

// Turkish short names of our own: the WebKit's ICU gives the full month name
// for tr-TR's short month ("14 Aralık Pzt" instead of "14 Ara Pzt").
const SHORT_MONTHS = ["Oca", "Şub", "Mar", "Nis", "May", "Haz", "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"];
const SHORT_WEEKDAYS = ["Paz", "Pzt", "Sal", "Çar", "Per", "Cum", "Cmt"];

/** The dock bar's date in local time: day, short month, short weekday ("14 Ara Pzt"). */
export function dockDateText(date: Date): string {
  return `${date.getDate()} ${SHORT_MONTHS[date.getMonth()]} ${SHORT_WEEKDAYS[date.getDay()]}`;
}
