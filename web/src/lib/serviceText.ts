/**
 * A value from the service shown as text: a text as it is, a number or a
 * boolean written out, anything else (an object, a list, null) as nothing.
 * React would refuse to render an object and a text method would throw on it,
 * taking the whole page down with it.
 */
export function asText(value: unknown): string {
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return "";
}

/** A plain object (not null, not a list), whose fields may be read. */
export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A list from the service as it is; anything else (an object, a text, null) as an empty list. */
export const asList = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

/** A list of records from the service: its items that are objects; anything else as an empty list. */
export const asRecords = <T extends object>(value: unknown): T[] =>
  asList<unknown>(value).filter((item): item is T => item !== null && typeof item === "object");
