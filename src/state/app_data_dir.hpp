#pragma once
// Where the application keeps its data: $XDG_DATA_HOME/com.velto.panel, or
// ~/.local/share/com.velto.panel. Resolving creates nothing; the start-up
// makes the folders private and checks one that is already there.
#include "lib/result.hpp"

#include <filesystem>

namespace velto {

// From the process environment, falling back to the password database for the
// home directory when HOME is unset. Fails when there is no home directory.
Result<std::filesystem::path> resolve_app_data_dir();

// The same rule for caches: $XDG_CACHE_HOME/com.velto.panel or ~/.cache/….
Result<std::filesystem::path> resolve_app_cache_dir();

// The rule itself: `xdg_data_home` when absolute, else `home`/.local/share.
Result<std::filesystem::path> app_data_dir_from(const char* xdg_data_home, const char* home);

// Creates `dir` and any missing parents, each private to the user (0700); a
// folder that exists is left as it is. A failure says why it could not.
Result<void> create_private_dir(const std::filesystem::path& dir);

// Whether anything is at `path`: a file, a folder or a link, even one that
// leads nowhere. False only when nothing is there or the way to it is closed.
bool something_at(const std::filesystem::path& path);

// Makes the folder `dir` the user's alone (no access for group or others) when
// it belongs to the user; another's folder is left as it is. A failure says why.
Result<void> restrict_to_owner(const std::filesystem::path& dir);

// Whether `dir` is a folder of this user that nobody else can write to; a
// failure says why not.
Result<void> check_private_dir(const std::filesystem::path& dir);

} // namespace velto
