#include "commands/commands.hpp"

namespace velto {
CommandResult has_session(AppState&) { return CommandResult::failure("has_session is not available yet"); }
} // namespace velto
