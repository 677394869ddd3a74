#include "commands/notify_request.hpp"

#include "commands/command_errors.hpp"
#include "commands/commands.hpp"
#include "commands/service_reply.hpp"
#include "http/http_client.hpp"

#include <algorithm>
#include <string_view>

namespace velto {

namespace {

// "%2e" or "%2E" anywhere in `text`: a dot written as an escape, which a
// front proxy that normalises paths turns into a real one ("/v1/%2e%2e/").
bool has_escaped_dot(std::string_view text) {
    for (std::size_t at = text.find('%'); at != std::string_view::npos;
         at = text.find('%', at + 1)) {
        if (text.substr(at + 1, 2) == "2e" || text.substr(at + 1, 2) == "2E") return true;
    }
    return false;
}

} // namespace

// Raw bytes, nothing decoded: "/v1/" first, no parent step anywhere (the
// query included), and no escaped dot in the path before its query.
bool notify_path_allowed(std::string_view path) {
    return path.size() >= 4 && path.starts_with("/v1/") && path.find("..") == std::string::npos &&
           !has_escaped_dot(path.substr(0, path.find_first_of("?#")));
}

namespace {

bool is_allowed_method(std::string_view method) {
    return method == "GET" || method == "POST" || method == "PUT";
}

// A value that would end the header line (or be cut at a NUL) cannot be sent:
// it would smuggle headers of its own into the request.
bool fits_in_header(std::string_view value) {
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

} // namespace

CommandResult notify_request(AppState& state, const std::string& method, const std::string& path,
                             const std::string& token, const std::optional<Json>& body) {
    if (!notify_path_allowed(path))
        return CommandResult::failure(coded_error("INVALID_PATH", "Geçersiz Velto Notify yolu"));
    if (!is_allowed_method(method))
        return CommandResult::failure(coded_error("INVALID_METHOD", method));
    if (!fits_in_header(token))
        return CommandResult::failure(
            coded_error("NETWORK_ERROR", "the access token cannot stand in a header value"));

    HttpRequest request;
    request.method = method;
    request.url = state.service.notify_base + path;
    request.timeout = state.service.limits.notify;
    // No Cookie header, and the answer's Set-Cookie is never looked at: this
    // request must not touch the signed-in session.
    request.headers.push_back("Authorization: Bearer " + token);
    if (body) {
        request.headers.emplace_back("Content-Type: application/json");
        request.body = compact_json(*body);
    }
    return service_reply(state.client->perform(request));
}

} // namespace velto
