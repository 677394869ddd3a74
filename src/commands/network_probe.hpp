#pragma once
// network_probe against other addresses, time limits and clocks (the tests'
// loopback server); network_probe itself uses API_BASE + "/health" and the
// build's speed-test URL.
#include "lib/command_result.hpp"
#include "state/app_state.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace velto {

struct NetworkProbeTargets {
    std::string health_url;
    std::string speedtest_url;
    std::chrono::milliseconds health_timeout{6000};
    std::chrono::milliseconds speedtest_timeout{8000}; // connecting to the last body byte
    // The monotonic clock the figures are measured with.
    std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// The addresses and limits network_probe uses.
NetworkProbeTargets default_network_probe_targets();

CommandResult network_probe_at(AppState& state, const NetworkProbeTargets& targets);

// Megabits per second with one decimal, halves rounded away from zero; spans
// below 0.05 s (negative ones included) count as 0.05 s.
double download_mbps(std::uint64_t bytes, std::chrono::nanoseconds elapsed);

} // namespace velto
