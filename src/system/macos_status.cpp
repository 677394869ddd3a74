/*
 * Reads Wi-Fi and battery state on macOS from tool output. Wi-Fi takes two runs: the hardware port
 * list gives the device of the first Wi-Fi port, then the airport query for that device gives the
 * network name. The battery comes from one pmset report, scanned for the internal battery, a
 * percent and the power source.
 */
#include "system/macos_status.hpp"

#include "lib/text_trim.hpp"

#include <vector>

namespace velto {

namespace {

constexpr std::string_view kWifiPort = "Hardware Port: Wi-Fi";
constexpr std::string_view kDevicePrefix = "Device: ";
constexpr std::string_view kNetworkPrefix = "Current Wi-Fi Network: ";

// Text ending in '\n' yields a final empty line; a trailing '\r' is dropped from each line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    for (;;) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 1);
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The digits right before the first '%': 0 to 255, leading zeros allowed.
std::optional<std::uint8_t> percent_before_sign(std::string_view report) {
    const auto sign = report.find('%');
    if (sign == std::string_view::npos) return std::nullopt;
    std::size_t start = sign;
    // Walks back over the digits touching the sign: "\t087%;" gives start at '0' and the value 87.
    while (start > 0 && is_digit(report[start - 1]))
        --start;
    // A '%' with no digit right before it gives no percent, even if a later '%' has digits.
    if (start == sign) return std::nullopt;
    unsigned value = 0;
    for (char c : report.substr(start, sign - start)) {
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Checking after each digit keeps the sum from overflowing on a long run of digits.
        if (value > 255) return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

} // namespace

std::optional<std::string> parse_wifi_device(std::string_view port_list) {
    const auto lines = lines_of(port_list);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (trim(lines[i], kWhiteSpace) != kWifiPort) continue;
        // Only the first Wi-Fi port counts, with or without a device line.
        if (i + 1 == lines.size()) return std::nullopt;
        const std::string_view device = trim(lines[i + 1], kWhiteSpace);
        if (!device.starts_with(kDevicePrefix)) return std::nullopt;
        return std::string(device.substr(kDevicePrefix.size()));
    }
    return std::nullopt;
}

WifiStatus parse_airport_network(std::string_view answer) {
    const std::string_view text = trim(answer, kWhiteSpace);
    // A network with an empty name: the prefix's own space went with the trim.
    if (text == trim(kNetworkPrefix, kWhiteSpace)) return {true, ""};
    // Any other answer, such as one saying no network is joined, reports not connected.
    if (!text.starts_with(kNetworkPrefix)) return {};
    return {true, std::string(trim(text.substr(kNetworkPrefix.size()), kWhiteSpace))};
}

BatteryStatus parse_battery_report(std::string_view report) {
    // A report without the internal battery means no battery, and percent and charging stay empty.
    if (report.find("InternalBattery") == std::string_view::npos) return {};
    BatteryStatus battery;
    battery.has_battery = true;
    battery.percent = percent_before_sign(report);
    // "AC Power" is tested first; a report naming neither source leaves charging unknown.
    if (report.find("AC Power") != std::string_view::npos)
        battery.charging = true;
    else if (report.find("Battery Power") != std::string_view::npos)
        battery.charging = false;
    return battery;
}

WifiStatus wifi_from_networksetup(const ToolRunner& run) {
    const auto ports = run({"networksetup", "-listallhardwareports"});
    if (!ports) return {};
    const auto device = parse_wifi_device(*ports);
    if (!device) return {};
    // The second run needs the device name found by the first, so a failure of either gives the
    // empty status.
    const auto answer = run({"networksetup", "-getairportnetwork", *device});
    if (!answer) return {};
    return parse_airport_network(*answer);
}

BatteryStatus battery_from_pmset(const ToolRunner& run) {
    const auto report = run({"pmset", "-g", "batt"});
    if (!report) return {};
    return parse_battery_report(*report);
}

} // namespace velto
