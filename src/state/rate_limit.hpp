#pragma once
// One send per interval for the commands that send mail on the user's behalf.
#include "lib/result.hpp"
#include "state/app_state.hpp"

#include <chrono>

namespace velto {

inline constexpr int kMailSendIntervalSeconds = 3;
inline constexpr int kSupportSendIntervalSeconds = 60;

// Passes and records `now`, or fails with the RATE_LIMITED text naming the
// whole seconds still to wait (at least 1). A refused call leaves the slot
// unchanged. Uses the monotonic clock.
Result<void> check_rate_limit(RateLimitSlot& slot, int interval_seconds);
Result<void> check_rate_limit(RateLimitSlot& slot, int interval_seconds,
                              std::chrono::steady_clock::time_point now);

} // namespace velto
