#pragma once
// JSON types used across the back end. `Json` keeps object keys sorted (what we
// want for objects built as maps and for replies passed through); `OrderedJson`
// keeps insertion order for records with a declared key order.
#include <nlohmann/json.hpp>

namespace velto {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
} // namespace velto
