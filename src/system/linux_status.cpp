/*
 * Reads Wi-Fi and battery state on Linux. Wi-Fi comes from the terse nmcli listing, where the line
 * of the network in use starts with "*:". The battery comes from the power supply folder: entries
 * are listed in sorted order, the first system battery is taken, its capacity is read, and
 * charging is decided by any Mains supply first, then by the battery's own status text.
 */
#include "system/linux_status.hpp"

#include "lib/text_trim.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <system_error>
#include <vector>

namespace velto {

namespace {

namespace fs = std::filesystem;

// In terse mode the in-use field holds "*" for the active network, and fields are split by ':'.
constexpr std::string_view kInUse = "*:";

// Terse output escapes ':' and '\' in values with a backslash.
std::string unescape_terse(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash takes the next byte literally: "Caf\:e" gives "Caf:e"; a lone trailing
        // backslash is kept.
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        text += value[i];
    }
    return text;
}

std::string read_attribute(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    // Reading up to a NUL byte takes the whole file, trailing newline included, which the trim
    // then removes.
    std::getline(in, text, '\0'); // one value per file
    return std::string(trim(text, kWhiteSpace));
}

std::optional<unsigned> read_number(const fs::path& file) {
    const std::string text = read_attribute(file);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text, a sign, or trailing bytes fail: "85" gives 85, "85%" gives nullopt.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<fs::path> supplies(const fs::path& root) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        found.push_back(it->path());
    // Sorting makes "first battery" follow folder names, BAT0 before BAT1, not the directory's
    // listing order.
    std::sort(found.begin(), found.end());
    return found;
}

// Mains decides when the machine reports it; otherwise the battery's own state.
std::optional<bool> on_mains_power(const std::vector<fs::path>& all, const fs::path& battery) {
    std::optional<bool> mains;
    for (const fs::path& supply : all) {
        if (read_attribute(supply / "type") != "Mains") continue;
        const auto online = read_number(supply / "online");
        if (!online) continue;
        // Any Mains supply reporting online 1 makes the answer true; if every readable one reports
        // another value it is false.
        mains = mains.value_or(false) || *online == 1;
    }
    // Only when no Mains supply gave a readable online value does the battery's status decide.
    if (mains) return mains;
    const std::string status = read_attribute(battery / "status");
    // "Not charging" still means plugged in, so it counts as mains power.
    if (status == "Charging" || status == "Full" || status == "Not charging") return true;
    if (status == "Discharging") return false;
    return std::nullopt;
}

} // namespace

WifiStatus parse_nmcli_wifi(std::string_view answer) {
    while (!answer.empty()) {
        const auto end = answer.find('\n');
        std::string_view line = answer.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // "*:Home" gives connected with name "Home"; lines of other networks do not start with
        // "*:" and are passed over.
        if (line.starts_with(kInUse)) return {true, unescape_terse(line.substr(kInUse.size()))};
        if (end == std::string_view::npos) break;
        answer.remove_prefix(end + 1);
    }
    return {};
}

WifiStatus wifi_from_nmcli(const ToolRunner& run) {
    const auto answer =
        run({"nmcli", "-t", "-f", "IN-USE,SSID", "device", "wifi", "list", "--rescan", "no"});
    if (!answer) return {};
    return parse_nmcli_wifi(*answer);
}

BatteryStatus battery_from_sysfs(const fs::path& root) {
    const std::vector<fs::path> all = supplies(root);
    for (const fs::path& supply : all) {
        if (read_attribute(supply / "type") != "Battery") continue;
        // A battery whose scope is Device belongs to a peripheral and is skipped.
        if (read_attribute(supply / "scope") == "Device") continue;
        BatteryStatus battery;
        battery.has_battery = true;
        // A capacity above 255 does not fit the byte and leaves the percent empty.
        if (const auto capacity = read_number(supply / "capacity"); capacity && *capacity <= 255)
            battery.percent = static_cast<std::uint8_t>(*capacity);
        battery.charging = on_mains_power(all, supply);
        return battery;
    }
    return {};
}

} // namespace velto
