#pragma once
// The failure texts of the service-calling commands: compact JSON of
// {"error","message"} or {"body","status"}, keys in sorted order.
#include "lib/coded_error.hpp"
#include "lib/compact_json.hpp"
#include "lib/json.hpp"

#include <string>

namespace velto {

std::string http_status_error(const Json& body, long status);

} // namespace velto
