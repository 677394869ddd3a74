import { asText } from "./serviceText";

const MEDIUM_DATE_SHORT_TIME = new Intl.DateTimeFormat("tr-TR", { dateStyle: "medium", timeStyle: "short" });

/**
 * A date-time text in tr-TR medium date and short time; the raw value when it
 * is not a date. A value that is not a text at all is not read as a date (a
 * number or null would show as a moment of 1970): it shows as `asText` does.
 */
export function formatDateTime(value: string): string {
  if (typeof value !== "string") return asText(value);
  try {
    return MEDIUM_DATE_SHORT_TIME.format(new Date(value));
  } catch {
    return value;
  }
}
