#include "state/app_data_dir.hpp"

#include "lib/config.hpp"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace velto {

AppDataDir app_data_dir_from(const char* xdg_data_home, const char* home) {
    const std::filesystem::path identifier{std::string(IDENTIFIER)};
    // A relative XDG_DATA_HOME is invalid and ignored.
    if (xdg_data_home && *xdg_data_home && std::filesystem::path(xdg_data_home).is_absolute())
        return {std::filesystem::path(xdg_data_home) / identifier, {}};
    if (home && *home && std::filesystem::path(home).is_absolute())
        return {std::filesystem::path(home) / ".local" / "share" / identifier, {}};
    return {std::nullopt, "no home directory"};
}

AppDataDir resolve_app_data_dir() {
    const char* home = std::getenv("HOME");
    std::string from_passwd;
    if (!home || !*home) {
        passwd entry{};
        passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            from_passwd = found->pw_dir;
        home = from_passwd.c_str();
    }
    return app_data_dir_from(std::getenv("XDG_DATA_HOME"), home);
}

} // namespace velto
