#include "test_service_origin.hpp"

#include "fatal.hpp"
#include "lib/config.hpp"
#include "lib/csp.hpp"

#include <charconv>
#include <cstdlib>
#include <string>
#include <string_view>

namespace velto::shell {

namespace {

constexpr std::string_view kVariable = "VELTO_E2E_SERVICE_ORIGIN";
constexpr std::string_view kLoopback = "http://127.0.0.1:";

// Only a port of the loopback address: the variable is there to move the
// tests' service, never to aim the program at another host.
bool is_loopback_origin(std::string_view origin) {
    if (!origin.starts_with(kLoopback)) return false;
    const std::string_view port = origin.substr(kLoopback.size());
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    return error == std::errc{} && end == port.data() + port.size() && port.size() <= 5 &&
           !port.starts_with('0') && value >= 1 && value <= 65535;
}

// The compiled-in address with its service origin replaced; one that does not
// start with that origin (a speed test elsewhere) stays as it is.
std::string moved(std::string_view compiled, std::string_view origin) {
    if (!compiled.starts_with(SERVICE_ORIGIN)) return std::string(compiled);
    return std::string(origin) + std::string(compiled.substr(SERVICE_ORIGIN.size()));
}

} // namespace

void aim_at_test_service(Shell& shell) {
    const char* value = std::getenv(std::string(kVariable).c_str());
    if (!value) return;
    // The context keeps a view of the origin for the life of the process.
    static const std::string origin = value;
    if (!is_loopback_origin(origin))
        refuse_start(std::string(kVariable) + " must be " + std::string(kLoopback) +
                     "<port>, not \"" + origin + "\"");

    shell.app.service_origin = origin;
    shell.app.csp = build_page_policy(origin);
    for (std::string& endpoint : shell.app.updater.endpoints)
        endpoint = moved(endpoint, origin);
    shell.service.api_base = moved(shell.service.api_base, origin);
    shell.service.notify_base = moved(shell.service.notify_base, origin);
    shell.service.speedtest_url = moved(shell.service.speedtest_url, origin);
}

} // namespace velto::shell
