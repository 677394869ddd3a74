#pragma once
// Where the application keeps its data: $XDG_DATA_HOME/com.velto.panel, or
// ~/.local/share/com.velto.panel. Resolved only; never created here.
#include <filesystem>
#include <optional>
#include <string>

namespace velto {

struct AppDataDir {
    std::optional<std::filesystem::path> path; // set on success
    std::string error;                         // why it could not be resolved
};

// From the process environment, falling back to the password database for the
// home directory when HOME is unset.
AppDataDir resolve_app_data_dir();

// The same rule for caches: $XDG_CACHE_HOME/com.velto.panel or ~/.cache/….
AppDataDir resolve_app_cache_dir();

// The rule itself: `xdg_data_home` when absolute, else `home`/.local/share.
AppDataDir app_data_dir_from(const char* xdg_data_home, const char* home);

} // namespace velto
