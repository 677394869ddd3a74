#include "state/app_data_dir.hpp"

#include "lib/config.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace velto {

namespace {

// HOME, or the password database's entry when HOME is unset or empty.
std::string home_dir() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return {};
}

// An XDG base directory (ignored unless absolute), else `home`/`fallback`;
// then the application's own folder inside it.
AppDataDir user_dir_from(const char* xdg, const char* home, const std::filesystem::path& fallback) {
    const std::filesystem::path identifier{std::string(IDENTIFIER)};
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return {std::filesystem::path(xdg) / identifier, {}};
    if (home && *home && std::filesystem::path(home).is_absolute())
        return {std::filesystem::path(home) / fallback / identifier, {}};
    return {std::nullopt, "no home directory"};
}

} // namespace

AppDataDir app_data_dir_from(const char* xdg_data_home, const char* home) {
    return user_dir_from(xdg_data_home, home, ".local/share");
}

AppDataDir resolve_app_data_dir() {
    return app_data_dir_from(std::getenv("XDG_DATA_HOME"), home_dir().c_str());
}

AppDataDir resolve_app_cache_dir() {
    return user_dir_from(std::getenv("XDG_CACHE_HOME"), home_dir().c_str(), ".cache");
}

} // namespace velto
