/*
 * Wraps a code and message as compact JSON: {"error":code,"message":message}.
 */
#include "lib/coded_error.hpp"

#include "lib/compact_json.hpp"

namespace velto {

std::string coded_error(const std::string& code, const std::string& message) {
    return compact_json(Json{{"error", code}, {"message", message}});
}

} // namespace velto
