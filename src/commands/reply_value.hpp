#pragma once
// Turning an answer's body into the value a command replies with.
#include "lib/json.hpp"

#include <string>
#include <string_view>

namespace velto {

// UTF-8 with every invalid sequence replaced by U+FFFD (one per maximal
// invalid subpart, as browsers decode).
std::string decode_utf8_lossy(std::string_view bytes);

// Empty text → null; a complete JSON document → that value (object keys
// sorted, the last of a repeated key kept); anything else, a document nested
// deeper than 128 levels included, → the text as a JSON string.
Json reply_value(const std::string& text);

} // namespace velto
