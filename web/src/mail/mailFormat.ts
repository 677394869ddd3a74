import { asText } from "../lib/serviceText";

// The same sizes as the downloads panel shows; the mail view keeps its own copy
// so that it does not depend on the panel's module for a formatter.
export function formatBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

const DATE_TIME = new Intl.DateTimeFormat("tr-TR", { dateStyle: "short", timeStyle: "short" });

/** A `sentAt` text in the tr-TR short date and time, or the raw text when it is not a date (`asText` when not a text). */
export function formatMailDate(sentAt: string): string {
  if (typeof sentAt !== "string") return asText(sentAt);
  try {
    return DATE_TIME.format(new Date(sentAt));
  } catch {
    return sentAt;
  }
}
