#pragma once
// One send per interval for the commands that send mail on the user's behalf.
#include "state/app_state.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace velto {

inline constexpr int kMailSendIntervalSeconds = 3;
inline constexpr int kSupportSendIntervalSeconds = 60;

// Passes (nullopt) and records `now`, or returns the RATE_LIMITED failure text
// naming the whole seconds still to wait (at least 1). A refused call leaves
// the slot unchanged. Uses the monotonic clock.
std::optional<std::string> check_rate_limit(RateLimitSlot& slot, int interval_seconds);
std::optional<std::string> check_rate_limit(RateLimitSlot& slot, int interval_seconds,
                                            std::chrono::steady_clock::time_point now);

} // namespace velto
