#pragma once
// Wi-Fi from NetworkManager's `nmcli` and the battery from the kernel's power
// supply folder (/sys/class/power_supply).
#include "system/system_status_record.hpp"
#include "system/tool_run.hpp"

#include <filesystem>
#include <string_view>

namespace velto {

inline constexpr const char* kPowerSupplyRoot = "/sys/class/power_supply";

// The answer of `nmcli -t -f IN-USE,SSID device wifi list --rescan no`: the
// network marked in use, if any.
WifiStatus parse_nmcli_wifi(std::string_view answer);

WifiStatus wifi_from_nmcli(const ToolRunner& run);

// The first system battery (by folder name; a device's own battery, such as a
// wireless mouse's, does not count) and whether mains power is on.
BatteryStatus battery_from_sysfs(const std::filesystem::path& root);

} // namespace velto
