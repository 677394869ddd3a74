#include "commands/commands.hpp"

namespace velto {
CommandResult api_delete(AppState&, const std::string&, const std::optional<Json>&) {
    return CommandResult::failure("api_delete is not available yet");
}
} // namespace velto
