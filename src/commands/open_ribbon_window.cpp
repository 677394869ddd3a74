#include "commands/commands.hpp"

namespace velto {

// The window work happens on the main thread; this task waits for its answer.
// Without a shell there is no main window to place the strip by.
CommandResult open_ribbon_window(AppHandle& app) {
    if (!app.open_ribbon_window) return CommandResult::failure("NO_MAIN_WINDOW");
    return app.open_ribbon_window();
}

} // namespace velto
