import { ApiError } from "./bridge";

/** What a failed call shows: the service's own message, else `fallback`. */
export function errorText(err: unknown, fallback: string): string {
  return err instanceof ApiError ? err.message : fallback;
}
