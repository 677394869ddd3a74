/*
 * Sends a PATCH to the API through api_request, with the optional JSON body.
 */
#include "commands/api_request.hpp"
#include "commands/commands.hpp"

namespace velto {
CommandResult api_patch(AppState& state, const std::string& path, const std::optional<Json>& body) {
    return api_request(state, "PATCH", path, body);
}
} // namespace velto
