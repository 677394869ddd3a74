/** The service deletes at most this many notifications per request. */
export const DELETE_BATCH_SIZE = 100;

/** Consecutive slices of at most `size`, in the given order. */
export function inBatches<T>(list: readonly T[], size: number): T[][] {
  const batches: T[][] = [];
  for (let start = 0; start < list.length; start += size) batches.push(list.slice(start, start + size));
  return batches;
}
