#pragma once
// Compact JSON text as every command writes it (sorted keys; invalid UTF-8,
// which can only come from outside, replaced rather than thrown on).
#include "lib/json.hpp"

#include <string>

namespace velto {

std::string compact_json(const Json& value);

} // namespace velto
