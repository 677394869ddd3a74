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
