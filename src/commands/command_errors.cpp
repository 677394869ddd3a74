/*
 * Writes a status failure as compact JSON holding the body and the status.
 */
#include "commands/command_errors.hpp"

namespace velto {

std::string http_status_error(const Json& body, long status) {
    return compact_json(Json{{"body", body}, {"status", status}});
}

} // namespace velto
