/*
 * Limits how often a send may pass: the slot holds the monotonic time of the last accepted send,
 * and the test and the update run inside one slot.with call. The first overload only supplies the
 * current clock to the second, which holds all the logic.
 */
#include "state/rate_limit.hpp"

#include "lib/coded_error.hpp"

#include <algorithm>

namespace velto {

Result<void> check_rate_limit(RateLimitSlot& slot, int interval_seconds) {
    return check_rate_limit(slot, interval_seconds, std::chrono::steady_clock::now());
}

Result<void> check_rate_limit(RateLimitSlot& slot, int interval_seconds,
                              std::chrono::steady_clock::time_point now) {
    using namespace std::chrono;
    return slot.with([&](std::optional<steady_clock::time_point>& last) -> Result<void> {
        const steady_clock::duration interval = seconds(interval_seconds);
        if (last) {
            // A `now` earlier than the stored time counts as no time passed, so the wait is never
            // computed from a negative span.
            const auto elapsed = std::max(now - *last, steady_clock::duration::zero());
            if (elapsed < interval) {
                // duration_cast truncates: with a 3 s interval and 0.5 s elapsed, 2.5 s remain and
                // the count is 2.
                const auto wait = duration_cast<seconds>(interval - elapsed).count();
                // With 2.6 s elapsed, 0.4 s remain and truncate to 0, which would read as "0
                // seconds", so it is raised to 1.
                const auto shown = std::max<long long>(wait, 1);
                return Failure{coded_error("RATE_LIMITED", "Çok sık gönderim. Lütfen " +
                                                               std::to_string(shown) +
                                                               " saniye sonra tekrar dene.")};
            }
        }
        // Only a passing call stores `now`, so refused attempts never push the next allowed time
        // further out.
        last = now;
        return {};
    });
}

} // namespace velto
