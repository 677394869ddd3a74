/*
 * Tests check_rate_limit over a RateLimitSlot. A call that passes stores its instant in the slot.
 * A call within the interval is refused with text that names the seconds left and leaves the
 * stored instant alone. Most tests pass the time in explicitly, so the outcome does not depend on
 * how fast the test runs.
 */
#include "state/rate_limit.hpp"

#include <gtest/gtest.h>

namespace velto {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Builds the exact refusal JSON for a given number of seconds.
std::string refusal(int seconds) {
    return "{\"error\":\"RATE_LIMITED\",\"message\":\"Çok sık gönderim. Lütfen " +
           std::to_string(seconds) + " saniye sonra tekrar dene.\"}";
}

TEST(RateLimit, RefusesWithinTheIntervalNamingWholeSecondsLeft) {
    const Clock::time_point t0 = Clock::now();
    struct Case {
        Clock::duration after;
        std::string expected; // empty: passes
    };
    // The seconds named are whole ones, rounded down but never below 1. With the three-second
    // interval used in RefusalDoesNotProlongTheWait, 400 ms in leaves 2.6 s and the text says 2,
    // while 2999 ms in leaves 1 ms and the text says 1.
    const std::vector<Case> cases = {
        {400ms, refusal(2)},
        {2500ms, refusal(1)},
        {2900ms, refusal(1)},
        {2999ms, refusal(1)},
        {3s, ""},
        {10s, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(c.after).count());
        // A fresh, empty slot for each case, so its first call always passes.
        RateLimitSlot slot;
        EXPECT_EQ(check_rate_limit(slot, kMailSendIntervalSeconds, t0).error(), "");
        EXPECT_EQ(check_rate_limit(slot, kMailSendIntervalSeconds, t0 + c.after).error(),
                  c.expected);
    }
}

TEST(RateLimit, RefusalDoesNotProlongTheWait) {
    const Clock::time_point t0 = Clock::now();
    RateLimitSlot slot;
    ASSERT_EQ(check_rate_limit(slot, 3, t0).error(), "");
    // The refusal at 2 s leaves the stored instant at t0, so 3 s after t0 the call passes.
    EXPECT_EQ(check_rate_limit(slot, 3, t0 + 2s).error(), refusal(1));
    EXPECT_EQ(check_rate_limit(slot, 3, t0 + 3s).error(), "");             // 3 s after the pass
    EXPECT_EQ(check_rate_limit(slot, 3, t0 + 3500ms).error(), refusal(2)); // that pass started anew
}

// AppState keeps a separate slot per kind of send. At 500 ms the support slot names 59 seconds,
// while the mail slot, never used, passes.
TEST(RateLimit, SlotsAreIndependent) {
    AppState state;
    const Clock::time_point t0 = Clock::now();
    ASSERT_EQ(check_rate_limit(state.support_limit, kSupportSendIntervalSeconds, t0).error(), "");
    EXPECT_EQ(
        check_rate_limit(state.support_limit, kSupportSendIntervalSeconds, t0 + 500ms).error(),
        refusal(59));
    EXPECT_EQ(check_rate_limit(state.mail_limit, kMailSendIntervalSeconds, t0 + 500ms).error(), "");
}

TEST(RateLimit, ClockReadingEarlierThanTheStoredInstantCountsAsNoTimeElapsed) {
    const Clock::time_point t0 = Clock::now();
    RateLimitSlot slot;
    ASSERT_EQ(check_rate_limit(slot, 3, t0).error(), "");
    // An instant before the stored one counts as zero time elapsed, so the whole 3 seconds are
    // named.
    EXPECT_EQ(check_rate_limit(slot, 3, t0 - 1s).error(), refusal(3));
}

TEST(RateLimit, FirstCallWithTheRealClockPasses) {
    RateLimitSlot slot;
    // Without a time argument the real clock is read; the second call comes only moments later, so
    // 2 whole seconds remain.
    EXPECT_EQ(check_rate_limit(slot, 3).error(), "");
    EXPECT_EQ(check_rate_limit(slot, 3).error(), refusal(2));
}

} // namespace
} // namespace velto
