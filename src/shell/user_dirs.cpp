#include "user_dirs.hpp"

#include "lib/config.hpp"

#include <cstdlib>

namespace velto::shell {

namespace {

std::string env_or_empty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// XDG base directories must be absolute; anything else is ignored.
std::string base_dir(const char* xdg_name, const std::string& home, const char* fallback) {
    std::string xdg = env_or_empty(xdg_name);
    if (!xdg.empty() && xdg.front() == '/') return xdg;
    return home + fallback;
}

} // namespace

std::optional<UserDirs> resolve_user_dirs() {
    const std::string home = env_or_empty("HOME");
    if (home.empty()) return std::nullopt;
    const std::string id(IDENTIFIER);
    return UserDirs{base_dir("XDG_DATA_HOME", home, "/.local/share") + "/" + id,
                    base_dir("XDG_CACHE_HOME", home, "/.cache") + "/" + id};
}

} // namespace velto::shell
