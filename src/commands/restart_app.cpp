#include "commands/commands.hpp"

namespace velto {

// A restart that happens never returns here; one that could not happen answers
// why, so the page is not left waiting on a process that carries on.
CommandResult restart_app(AppHandle& app) {
    if (!app.restart) return CommandResult::failure("restart_app is not supported");
    if (auto restarted = app.restart(); !restarted)
        return CommandResult::failure(restarted.error());
    return CommandResult::success(nullptr);
}

} // namespace velto
