const MEDIUM_DATE_SHORT_TIME = new Intl.DateTimeFormat("tr-TR", { dateStyle: "medium", timeStyle: "short" });

/** A date-time text in tr-TR medium date and short time; the raw value when it is not a date. */
export function formatDateTime(value: string): string {
  try {
    return MEDIUM_DATE_SHORT_TIME.format(new Date(value));
  } catch {
    return String(value);
  }
}
