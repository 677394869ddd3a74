/*
 * Answers every api_post call with a failure and sends no request.
 */
#include "commands/commands.hpp"

namespace velto {
CommandResult api_post(AppState&, const std::string&, const std::optional<Json>&) {
    return CommandResult::failure("api_post is not available yet");
}
} // namespace velto
