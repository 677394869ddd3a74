/*
 * Gathers Wi-Fi and battery state through replaceable sources and builds one record from both
 * readings. The default sources look tools up on PATH and run them with a time limit, while tests
 * pass in their own sources.
 */
#include "commands/system_status.hpp"

#include "commands/commands.hpp"
#include "system/linux_status.hpp"
#include "system/macos_status.hpp"

namespace velto {

SystemStatusSources default_system_status_sources() {
    SystemStatusSources sources;
    sources.has_tool = tool_exists;
    sources.run = [](const std::vector<std::string>& argv) {
        return run_tool(argv, kToolTimeLimit);
    };
    sources.power_supply_root = kPowerSupplyRoot;
    return sources;
}

CommandResult system_status_from(const SystemStatusSources& sources) {
    WifiStatus wifi;
    // With neither tool present, wifi stays default-constructed and the record is still returned.
    if (sources.has_tool("networksetup"))
        wifi = wifi_from_networksetup(sources.run);
    else if (sources.has_tool("nmcli"))
        wifi = wifi_from_nmcli(sources.run);
    // The battery source is chosen on its own, apart from whichever Wi-Fi tool was found.
    const BatteryStatus battery = sources.has_tool("pmset")
                                      ? battery_from_pmset(sources.run)
                                      : battery_from_sysfs(sources.power_supply_root);
    return CommandResult::success_record(system_status_record(wifi, battery));
}

// A task, not a call on the main thread: the tools may take their time.
CommandResult system_status() {
    return system_status_from(default_system_status_sources());
}

} // namespace velto
