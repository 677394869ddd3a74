#include "commands/commands.hpp"

namespace velto {
CommandResult api_get(AppState&, const std::string&) {
    return CommandResult::failure("api_get is not available yet");
}
} // namespace velto
