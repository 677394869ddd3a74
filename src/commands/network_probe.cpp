/*
 * Probes the service in two steps. A timed health request gives reachability and latency, then a
 * speed-test download gives a rate in megabits per second. Both are returned with the wall-clock
 * time of the check. With no HTTP client, the reply says offline and a zero rate.
 */
#include "commands/network_probe.hpp"

#include "commands/commands.hpp"
#include "http/http_client.hpp"

#include <algorithm>
#include <cmath>

namespace velto {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr double kShortestSpan = 0.05; // seconds

std::uint64_t whole_ms(nanoseconds span) {
    // Negative spans become 0 instead of wrapping round in the unsigned cast.
    return span.count() < 0 ? 0
                            : static_cast<std::uint64_t>(duration_cast<milliseconds>(span).count());
}

std::uint64_t wall_clock_ms() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return whole_ms(duration_cast<nanoseconds>(since_epoch));
}

// Only the status matters: the exchange ends as soon as the head is in.
bool health_answers(HttpClient& client, const ServiceEndpoints& service) {
    HttpRequest request;
    request.url = service.api_base + "/health";
    request.timeout = service.limits.health;
    request.on_head = [](const HttpResponse&) { return false; };
    const HttpResult result = client.perform(request);
    return result.head_received && result.response.status >= 200 && result.response.status <= 299;
}

// Whatever the status, the body is what is measured. Bytes are counted as they
// come, not kept.
double measure_download(HttpClient& client, const ServiceEndpoints& service) {
    const auto start = service.now();
    std::uint64_t received = 0;
    HttpRequest request;
    request.url = service.speedtest_url;
    request.timeout = service.limits.speedtest;
    request.on_body = [&received](std::string_view chunk) {
        received += chunk.size();
        return true;
    };
    const HttpResult result = client.perform(request);
    // Any transport error, even after the head, gives 0 instead of a rate from a partial count.
    if (!result.head_received || !result.error.empty()) return 0.0;
    return download_mbps(received, duration_cast<nanoseconds>(service.now() - start));
}

} // namespace

double download_mbps(std::uint64_t bytes, nanoseconds elapsed) {
    // For example, 2,500,000 bytes in 2 s is 20 megabits / 2 = 10.0; the same bytes in 10 ms count
    // as 0.05 s, giving 400.0.
    const double seconds = std::max(kShortestSpan, static_cast<double>(elapsed.count()) / 1e9);
    const double megabits = static_cast<double>(bytes) * 8.0 / 1'000'000.0;
    return std::round(megabits / seconds * 10.0) / 10.0;
}

CommandResult network_probe(AppState& state) {
    const ServiceEndpoints& service = state.service;
    const auto health_start = service.now();
    // With no client the health call is skipped, and online stays false.
    const bool online = state.client && health_answers(*state.client, service);
    // Spans the whole health exchange, failed ones included, in whole milliseconds.
    const std::uint64_t latency =
        whole_ms(duration_cast<nanoseconds>(service.now() - health_start));
    const double mbps = state.client ? measure_download(*state.client, service) : 0.0;

    OrderedJson reply;
    reply["api_online"] = online;
    reply["api_latency_ms"] = latency;
    reply["download_mbps"] = mbps; // a float: written with its fraction (0.0, 12.0)
    reply["checked_at_ms"] = wall_clock_ms();
    return CommandResult::success_record(std::move(reply));
}

} // namespace velto
