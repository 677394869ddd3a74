#pragma once
// Where the program keeps its files: $XDG_DATA_HOME/com.velto.panel (default
// ~/.local/share/…) and the matching cache directory.
#include <optional>
#include <string>

namespace velto::shell {

struct UserDirs {
    std::string data;  // the application data directory
    std::string cache; // WebKit's caches
};

// Empty when there is no home directory to resolve them from.
std::optional<UserDirs> resolve_user_dirs();

} // namespace velto::shell
