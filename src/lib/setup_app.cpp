/*
 * Builds the shared application state from an AppHandle and sets its data directory; fails with a
 * message when HOME is unset or empty, even if XDG_DATA_HOME is set.
 */
#include "lib/setup_app.hpp"

#include <cstdlib>

namespace velto {

// Placeholder until the session side lands: resolves the directory only.
SetupResult prepare_app_state(AppHandle app) {
    const char* home = std::getenv("HOME");
    if (!home || !*home) return {nullptr, "resolve app data dir: no home directory"};
    auto state = std::make_shared<AppState>();
    state->app = std::move(app);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Example: XDG_DATA_HOME unset and HOME=/home/u give /home/u/.local/share/com.velto.panel.
    std::filesystem::path base = (xdg && *xdg) ? std::filesystem::path(xdg)
                                               : std::filesystem::path(home) / ".local/share";
    state->data_dir = base / "com.velto.panel";
    return {state, {}};
}

} // namespace velto
