#include "commands/commands.hpp"

namespace velto {
CommandResult api_patch(AppState&, const std::string&, const std::optional<Json>&) {
    return CommandResult::failure("api_patch is not available yet");
}
} // namespace velto
