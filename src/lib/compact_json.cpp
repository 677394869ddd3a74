/*
 * Writes compact JSON; invalid UTF-8 is replaced instead of throwing.
 */
#include "lib/compact_json.hpp"

namespace velto {

std::string compact_json(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace velto
