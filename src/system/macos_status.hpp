#pragma once
// Wi-Fi and battery from the text of macOS's `networksetup` and `pmset`.
#include "system/system_status_record.hpp"
#include "system/tool_run.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The device of the first "Hardware Port: Wi-Fi" in `networksetup
// -listallhardwareports`, from the line right after it.
std::optional<std::string> parse_wifi_device(std::string_view port_list);

// The answer of `networksetup -getairportnetwork <device>`.
WifiStatus parse_airport_network(std::string_view answer);

// The answer of `pmset -g batt`.
BatteryStatus parse_battery_report(std::string_view report);

WifiStatus wifi_from_networksetup(const ToolRunner& run);
BatteryStatus battery_from_pmset(const ToolRunner& run);

} // namespace velto
