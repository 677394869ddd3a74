#include "commands/network_probe.hpp"

#include "commands/commands.hpp"
#include "http/http_client.hpp"
#include "lib/config.hpp"

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr double kShortestSpan = 0.05; // seconds

std::uint64_t whole_ms(nanoseconds span) {
    return span.count() < 0 ? 0
                            : static_cast<std::uint64_t>(duration_cast<milliseconds>(span).count());
}

std::uint64_t wall_clock_ms() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return whole_ms(duration_cast<nanoseconds>(since_epoch));
}

// Only the status matters: the exchange ends as soon as the head is in.
bool health_answers(HttpClient& client, const NetworkProbeTargets& targets) {
    HttpRequest request;
    request.url = targets.health_url;
    request.timeout = targets.health_timeout;
    request.on_head = [](const HttpResponse&) { return false; };
    const HttpResult result = client.perform(request);
    return result.head_received && result.response.status >= 200 && result.response.status <= 299;
}

// Whatever the status, the body is what is measured. Bytes are counted as they
// come, not kept.
double measure_download(HttpClient& client, const NetworkProbeTargets& targets) {
    const auto start = targets.now();
    std::uint64_t received = 0;
    HttpRequest request;
    request.url = targets.speedtest_url;
    request.timeout = targets.speedtest_timeout;
    request.on_body = [&received](std::string_view chunk) {
        received += chunk.size();
        return true;
    };
    const HttpResult result = client.perform(request);
    if (!result.head_received || !result.error.empty()) return 0.0;
    return download_mbps(received, duration_cast<nanoseconds>(targets.now() - start));
}

} // namespace

NetworkProbeTargets default_network_probe_targets() {
    NetworkProbeTargets targets;
    targets.health_url = std::string(API_BASE) + "/health";
    targets.speedtest_url = std::string(SPEEDTEST_URL);
    return targets;
}

double download_mbps(std::uint64_t bytes, nanoseconds elapsed) {
    const double seconds = std::max(kShortestSpan, static_cast<double>(elapsed.count()) / 1e9);
    const double megabits = static_cast<double>(bytes) * 8.0 / 1'000'000.0;
    return std::round(megabits / seconds * 10.0) / 10.0;
}

CommandResult network_probe_at(AppState& state, const NetworkProbeTargets& targets) {
    const auto health_start = targets.now();
    const bool online = state.client && health_answers(*state.client, targets);
    const std::uint64_t latency =
        whole_ms(duration_cast<nanoseconds>(targets.now() - health_start));
    const double mbps = state.client ? measure_download(*state.client, targets) : 0.0;

    OrderedJson reply;
    reply["api_online"] = online;
    reply["api_latency_ms"] = latency;
    reply["download_mbps"] = mbps; // a float: written with its fraction (0.0, 12.0)
    reply["checked_at_ms"] = wall_clock_ms();
    return CommandResult::success_record(std::move(reply));
}

CommandResult network_probe(AppState& state) {
    return network_probe_at(state, default_network_probe_targets());
}

} // namespace velto
