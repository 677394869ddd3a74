// The notification proxy's path guard, checked against a plain reading of the
// rule, and a request through the command itself for the refused paths (they
// fail before anything is sent).
#include "commands/commands.hpp"
#include "commands/notify_request.hpp"
#include "fuzz_check.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// A dot escaped as %2e in either case, in the part before the query.
bool escaped_dot_in_path(const std::string& path) {
    std::string lower = path.substr(0, path.find_first_of("?#"));
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("%2e") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velto;
    const std::string path(fuzz::as_text(data, size));
    const bool allowed = notify_path_allowed(path);
    if (allowed) {
        FUZZ_CHECK(path.starts_with("/v1/"));
        FUZZ_CHECK(path.find("..") == std::string::npos);
        FUZZ_CHECK(!escaped_dot_in_path(path));
        return 0;
    }
    FUZZ_CHECK(!path.starts_with("/v1/") || path.find("..") != std::string::npos ||
               escaped_dot_in_path(path));
    // No client, and a closed port: a refused path never reaches the network.
    static AppState state;
    state.service.notify_base = "http://127.0.0.1:1";
    const CommandResult result = notify_request(state, "GET", path, "t", {});
    FUZZ_CHECK(!result.ok);
    FUZZ_CHECK(result.error.find("INVALID_PATH") != std::string::npos);
    return 0;
}
