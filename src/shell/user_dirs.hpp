#pragma once
// Where the program keeps its files: $XDG_DATA_HOME/com.velto.panel (default
// ~/.local/share/…) and the matching cache directory.
#include <string>
#include <variant>

namespace velto::shell {

struct UserDirs {
    std::string data;  // the application data directory
    std::string cache; // WebKit's caches
};

// The directories, or why they cannot be resolved (no home directory).
std::variant<UserDirs, std::string> resolve_user_dirs();

} // namespace velto::shell
