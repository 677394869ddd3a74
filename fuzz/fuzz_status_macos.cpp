// system_status from the macOS tools' answers. Input: the answers of
// `networksetup -listallhardwareports`, `networksetup -getairportnetwork
// <device>` and `pmset -g batt`, separated by NUL bytes.
#include "commands/reply_value.hpp"
#include "commands/system_status.hpp"
#include "fuzz_check.hpp"
#include "fuzz_split.hpp"
#include "status_record_check.hpp"
#include "system/macos_status.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto;
    // Part 0 answers the hardware-port listing, part 1 the airport network query and part 2 the
    // battery report.
    const auto parts = fuzz::split_nul(fuzz::as_text(data, size));
    // An index past the last part gives nullopt, so a short input leaves the later tool runs with
    // no answer.
    const auto part = [&parts](std::size_t i) -> std::optional<std::string> {
        // The real runner hands on standard output as UTF-8.
        if (i < parts.size()) return decode_utf8_lossy(std::string(parts[i]));
        return std::nullopt;
    };
    // The device is also parsed here, so the run callback can check that system_status asks about
    // this same device.
    const auto device = parse_wifi_device(part(0).value_or(""));
    if (device) FUZZ_CHECK(device->find('\n') == std::string::npos);

    SystemStatusSources sources;
    sources.has_tool = [](const std::string& tool) {
        return tool == "networksetup" || tool == "pmset";
    };
    sources.run = [&](const std::vector<std::string>& argv) -> std::optional<std::string> {
        FUZZ_CHECK(!argv.empty());
        if (argv == std::vector<std::string>{"networksetup", "-listallhardwareports"})
            return part(0);
        if (argv.size() == 3 && argv[0] == "networksetup" && argv[1] == "-getairportnetwork") {
            // The airport query is expected only when a device was found, and only for that
            // device.
            FUZZ_CHECK(device && argv[2] == *device);
            return part(1);
        }
        if (argv == std::vector<std::string>{"pmset", "-g", "batt"}) return part(2);
        // Any other command line fails the check, because negating a string literal gives false.
        FUZZ_CHECK(!"a tool run that system_status does not make");
        return std::nullopt;
    };
    // This folder does not exist, so no power supply files are read.
    sources.power_supply_root = "/nonexistent";

    fuzz::check_status_record(system_status_from(sources));
    const auto battery = parse_battery_report(part(2).value_or(""));
    if (battery.percent) FUZZ_CHECK(battery.has_battery);
    return 0;
}
