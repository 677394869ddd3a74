/*
 * Closes the ribbon window when the handle holds a callable for it.
 */
#include "commands/commands.hpp"

namespace velto {

CommandResult close_ribbon_window(AppHandle& app) {
    if (app.close_ribbon_window) app.close_ribbon_window();
    return CommandResult::success(nullptr);
}

} // namespace velto
