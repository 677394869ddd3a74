#include "user_dirs.hpp"

#include "state/app_data_dir.hpp"

namespace velto::shell {

// The same resolution the setup hook uses, so the lock file, WebKit's storage
// and the session file always agree on one folder.
std::variant<UserDirs, std::string> resolve_user_dirs() {
    AppDataDir data = resolve_app_data_dir();
    if (!data.path) return data.error;
    AppDataDir cache = resolve_app_cache_dir();
    if (!cache.path) return cache.error;
    return UserDirs{data.path->string(), cache.path->string()};
}

} // namespace velto::shell
