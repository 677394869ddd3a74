/*
 * Sends a GET to the API through api_request, never with a body.
 */
#include "commands/api_request.hpp"
#include "commands/commands.hpp"

namespace velto {
CommandResult api_get(AppState& state, const std::string& path) {
    return api_request(state, "GET", path, std::nullopt);
}
} // namespace velto
