#include "commands/commands.hpp"

namespace velto {
CommandResult set_remember_me(AppState&, bool) {
    return CommandResult::failure("set_remember_me is not available yet");
}
} // namespace velto
