/*
 * Builds one HTTP request from a method, the state's API base and a path, passes it through
 * send_in_session, adds a JSON body when one is given, and turns the client's answer into a
 * command result. The four API commands here only pick the method.
 */
#include "commands/api_request.hpp"

#include "commands/command_errors.hpp"
#include "commands/commands.hpp"
#include "commands/service_reply.hpp"
#include "http/http_client.hpp"
#include "state/session_cookies.hpp"

namespace velto {

CommandResult api_request(AppState& state, const std::string& method, const std::string& path,
                          const std::optional<Json>& body) {
    const std::string& base = state.service.api_base;
    HttpRequest request;
    request.method = method;
    request.url = base + path; // callers pass the path with its query, as is
    request.timeout = state.service.limits.api;
    send_in_session(state, request);
    // A JSON null counts as no body, so neither a Content-Type header nor a request body is set.
    if (body && !body->is_null()) {
        request.headers.emplace_back("Content-Type: application/json");
        request.body = compact_json(*body);
    }

    // The request is performed once, with the API timeout taken from the state's limits.
    return service_reply(state.client->perform(request));
}

CommandResult api_get(AppState& state, const std::string& path) {
    return api_request(state, "GET", path, std::nullopt);
}

CommandResult api_post(AppState& state, const std::string& path, const std::optional<Json>& body) {
    return api_request(state, "POST", path, body);
}

CommandResult api_patch(AppState& state, const std::string& path, const std::optional<Json>& body) {
    return api_request(state, "PATCH", path, body);
}

CommandResult api_delete(AppState& state, const std::string& path,
                         const std::optional<Json>& body) {
    return api_request(state, "DELETE", path, body);
}

} // namespace velto
