import { isServiceId } from "../lib/serviceText";
import type { NotificationId } from "../lib/types";

/** A usable id: a non-empty text or a finite number, as the service sends them. */
export const isNotificationId: (value: unknown) => value is NotificationId = isServiceId;

/** The identity of an id; 42 and "42" name the same notification. */
export function idKey(id: NotificationId): string {
  return String(id);
}

const DIGITS = /^\d+$/;

/**
 * Orders ids by creation. Decimal ids compare by value whatever their length
 * ("10" after "9"), so it holds for numeric ids sent as numbers or as text;
 * anything else compares as text.
 */
export function compareIds(a: NotificationId, b: NotificationId): number {
  let x = idKey(a);
  let y = idKey(b);
  if (DIGITS.test(x) && DIGITS.test(y)) {
    x = x.replace(/^0+(?=\d)/, "");
    y = y.replace(/^0+(?=\d)/, "");
    if (x.length !== y.length) return x.length < y.length ? -1 : 1;
  }
  return x < y ? -1 : x > y ? 1 : 0;
}
