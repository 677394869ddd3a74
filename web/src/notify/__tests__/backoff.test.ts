import { describe, expect, it } from "vitest";
import { inBatches } from "../batches";
import { backoffFor, jitteredDelay } from "../backoff";
import { isTokenFresh, type NotifyToken } from "../token";

describe("reconnect delay", () => {
  // attempts before the call → the band the delay must fall in
  const bands: [number, number, number][] = [
    [0, 500, 1000],
    [1, 1000, 2000],
    [2, 2000, 4000],
    [3, 4000, 8000],
    [4, 8000, 16000],
    [5, 15000, 30000],
    [6, 15000, 30000],
    [31, 15000, 30000],
    [1024, 15000, 30000],
    [1e9, 15000, 30000],
  ];

  it.each(bands)("after %i attempts it lies in %i..%i ms", (attempts, low, high) => {
    for (const random of [0, 0.25, 0.5, 0.999999]) {
      const delay = jitteredDelay(backoffFor(attempts), random);
      expect(delay).toBeGreaterThanOrEqual(low);
      expect(delay).toBeLessThanOrEqual(high);
    }
    expect(jitteredDelay(backoffFor(attempts), 0)).toBe(low);
  });
});

describe("token renewal margin", () => {
  const now = 1_700_000_000_000;
  const token = (secondsLeft: number): NotifyToken => ({
    accessToken: "t",
    expiresAt: now / 1000 + secondsLeft,
    wsUrl: "ws://x",
    device: { installationId: "i", name: "n" },
  });

  it.each([
    [61, true],
    [60.001, true],
    [60, false],
    [0, false],
    [-5, false],
  ])("%d seconds left → usable: %s", (secondsLeft, fresh) => {
    expect(isTokenFresh(token(secondsLeft), now)).toBe(fresh);
  });
});

describe("delete batches", () => {
  it.each([
    [0, []],
    [100, [100]],
    [101, [100, 1]],
    [250, [100, 100, 50]],
  ])("%i ids → slices of %j, in order", (count, sizes) => {
    const list = Array.from({ length: count }, (_, i) => i);
    const batches = inBatches(list, 100);
    expect(batches.map((b) => b.length)).toEqual(sizes);
    expect(batches.flat()).toEqual(list);
  });
});
