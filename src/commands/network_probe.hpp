#pragma once
// The rate figure of network_probe, which asks the state's API base +
// "/health" and measures a body from its speed-test URL.
#include <chrono>
#include <cstdint>

namespace velto {

// Megabits per second with one decimal, halves rounded away from zero; spans
// below 0.05 s (negative ones included) count as 0.05 s.
double download_mbps(std::uint64_t bytes, std::chrono::nanoseconds elapsed);

} // namespace velto
