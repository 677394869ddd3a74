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

/** A list of records from the service: its items that are plain objects (not lists); anything else as an empty list. */
export const asRecords = <T extends object>(value: unknown): T[] => asList<unknown>(value).filter(isRecord) as T[];

/** An id a row can be keyed by and a path can name: a non-empty text or a finite number, as the service sends it. */
export function isServiceId(value: unknown): value is string | number {
  return (typeof value === "string" && value !== "") || (typeof value === "number" && Number.isFinite(value));
}

/**
 * The items of a service list that stand for something: records with a
 * usable `id`. Anything else (a list, an object without an id, a text) would
 * give a blank row whose buttons act on nothing, or swell a count, so it is
 * skipped.
 */
export const recordsWithIds = <T extends object>(value: unknown): T[] =>
  asRecords<Record<string, unknown>>(value).filter((item) => isServiceId(item.id)) as T[];
