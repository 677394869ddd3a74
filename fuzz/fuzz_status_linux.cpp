// system_status from NetworkManager and the power supply folder. Input: the
// answer of `nmcli -t -f IN-USE,SSID device wifi list --rescan no`, then the
// contents of the power supply files in kFiles' order, separated by NUL bytes;
// a file the input does not reach is absent.
#include "commands/reply_value.hpp"
#include "commands/system_status.hpp"
#include "fuzz_check.hpp"
#include "fuzz_split.hpp"
#include "status_record_check.hpp"
#include "system/linux_status.hpp"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Folder names sort as the kernel's do here: mains first, then two batteries.
constexpr const char* kFiles[] = {
    "AC/type",     "AC/online", "BAT0/type",  "BAT0/scope",    "BAT0/capacity",
    "BAT0/status", "BAT1/type", "BAT1/scope", "BAT1/capacity", "BAT1/status",
};

const fs::path& supply_root() {
    static const fs::path root = [] {
        const fs::path dir = velto::fuzz::scratch_folder("velto-fuzz-sysfs");
        for (const char* folder : {"AC", "BAT0", "BAT1"})
            fs::create_directory(dir / folder);
        return dir;
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto;
    const auto parts = fuzz::split_nul(fuzz::as_text(data, size));
    const fs::path& root = supply_root();
    // What each file holds now (nullopt: absent); only changes are written.
    static std::optional<std::string> written[std::size(kFiles)];
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
        std::optional<std::string> wanted;
        if (i + 1 < parts.size()) wanted = std::string(parts[i + 1]);
        if (wanted == written[i]) continue;
        const fs::path file = root / kFiles[i];
        if (wanted) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << *wanted;
        } else {
            std::error_code ec;
            fs::remove(file, ec);
        }
        written[i] = std::move(wanted);
    }

    SystemStatusSources sources;
    sources.has_tool = [](const std::string& tool) { return tool == "nmcli"; };
    sources.run = [&](const std::vector<std::string>& argv) -> std::optional<std::string> {
        FUZZ_CHECK(!argv.empty() && argv[0] == "nmcli");
        return decode_utf8_lossy(std::string(parts[0])); // the runner's UTF-8
    };
    sources.power_supply_root = root;

    const CommandResult result = system_status_from(sources);
    const OrderedJson& record = fuzz::check_status_record(result);
    // A line the tool marks in use names the network, whatever else it holds.
    const WifiStatus wifi = parse_nmcli_wifi(parts[0]);
    FUZZ_CHECK(wifi.connected == (record["wifi_connected"].get<bool>()));
    return 0;
}
