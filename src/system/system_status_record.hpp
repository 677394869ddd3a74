#pragma once
// The Wi-Fi and battery figures of system_status and the record they make.
#include "lib/json.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace velto {

struct WifiStatus {
    bool connected = false;
    std::optional<std::string> name; // set only when connected; may be empty

    bool operator==(const WifiStatus&) const = default;
};

struct BatteryStatus {
    bool has_battery = false;
    std::optional<std::uint8_t> percent; // always empty without a battery
    std::optional<bool> charging;        // true on mains power; always empty without a battery

    bool operator==(const BatteryStatus&) const = default;
};

// {wifi_connected, wifi_name, battery_percent, battery_charging, has_battery}
inline OrderedJson system_status_record(const WifiStatus& wifi, const BatteryStatus& battery) {
    OrderedJson record;
    record["wifi_connected"] = wifi.connected;
    record["wifi_name"] = wifi.connected && wifi.name ? OrderedJson(*wifi.name) : nullptr;
    record["battery_percent"] =
        battery.has_battery && battery.percent ? OrderedJson(*battery.percent) : nullptr;
    record["battery_charging"] =
        battery.has_battery && battery.charging ? OrderedJson(*battery.charging) : nullptr;
    record["has_battery"] = battery.has_battery;
    return record;
}

} // namespace velto
