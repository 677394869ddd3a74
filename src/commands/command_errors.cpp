#include "commands/command_errors.hpp"

namespace velto {

std::string compact_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string coded_error(const std::string& code, const std::string& message) {
    return compact_json(Json{{"error", code}, {"message", message}});
}

std::string http_status_error(const Json& body, long status) {
    return compact_json(Json{{"body", body}, {"status", status}});
}

} // namespace velto
