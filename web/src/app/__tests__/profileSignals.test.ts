import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../../lib/bridge";
import { createSignalBurst } from "../../lib/signalBurst";
import { refreshProfileAfterSignal } from "../profileSignals";

describe("profile signals", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("folds a burst of the three topics into one refresh, 250 ms after the first", async () => {
    const refreshMe = vi.fn(() => Promise.resolve());
    const logout = vi.fn(() => Promise.resolve());
    const burst = createSignalBurst(250, () => void refreshProfileAfterSignal(refreshMe, logout));

    burst.signal();
    vi.advanceTimersByTime(100);
    burst.signal();
    vi.advanceTimersByTime(100);
    burst.signal();
    vi.advanceTimersByTime(49);
    expect(refreshMe).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(refreshMe).toHaveBeenCalledTimes(1);

    burst.signal();
    await vi.advanceTimersByTimeAsync(250);
    expect(refreshMe).toHaveBeenCalledTimes(2);
    expect(logout).not.toHaveBeenCalled();
  });

  it.each<[string, unknown, boolean]>([
    ["401 signs out", new ApiError("Oturum sona erdi.", 401), true],
    ["500 keeps the profile", new ApiError("Sunucu hatası (500).", 500), false],
    [
      "a network failure keeps the profile",
      new ApiError("Velto sunucularına ulaşılamıyor.", undefined, "NETWORK_ERROR"),
      false,
    ],
    ["a 401-looking non-ApiError keeps the profile", { status: 401 }, false],
  ])("%s", async (_name, failure, signsOut) => {
    const logout = vi.fn(() => Promise.resolve());
    await refreshProfileAfterSignal(() => Promise.reject(failure), logout);
    expect(logout).toHaveBeenCalledTimes(signsOut ? 1 : 0);
  });
});
