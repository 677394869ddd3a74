#pragma once
// system_status over other sources (the tests' fixtures): which tools exist,
// how they run, where the power supply folder lies.
#include "lib/command_result.hpp"
#include "system/tool_run.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace velto {

// Each tool run's limit: a tool that hangs counts as one that cannot start.
inline constexpr std::chrono::milliseconds kToolTimeLimit{3000};

struct SystemStatusSources {
    std::function<bool(const std::string& tool)> has_tool;
    ToolRunner run;
    std::filesystem::path power_supply_root;
};

// PATH, bounded runs of the real tools and /sys/class/power_supply.
SystemStatusSources default_system_status_sources();

// Wi-Fi from `networksetup` where it exists, else from `nmcli`; the battery
// from `pmset` where it exists, else from the power supply folder.
CommandResult system_status_from(const SystemStatusSources& sources);

} // namespace velto
