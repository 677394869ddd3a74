#pragma once
// The failure texts of the service-calling commands: compact JSON of
// {"error","message"} or {"body","status"}, keys in sorted order.
#include "lib/json.hpp"

#include <string>

namespace velto {

std::string coded_error(const std::string& code, const std::string& message);
std::string http_status_error(const Json& body, long status);

// Compact JSON text as every command writes it (sorted keys; invalid UTF-8,
// which can only come from outside, replaced rather than thrown on).
std::string compact_json(const Json& value);

} // namespace velto
