#pragma once
// How deeply a JSON text nests, checked before it is parsed. Copying, writing
// out and comparing a JSON value recurse once per level, so text from outside
// (service answers, page calls) nested a few hundred thousand levels deep would
// overflow the stack; such text is turned away first.
#include <cstddef>
#include <string_view>

namespace velto {

// The deepest nesting accepted from outside; a top-level array or object is
// level 1.
inline constexpr std::size_t kMaxJsonNesting = 128;

enum class JsonNesting { within, too_deep, not_json };

// Reads `text` once without building anything (the SAX pass does not recurse).
// too_deep as soon as arrays and objects open more than `limit` levels, even
// when the text would turn out not to be JSON later on; not_json when it is
// not one complete JSON document.
JsonNesting check_json_nesting(std::string_view text, std::size_t limit = kMaxJsonNesting);

} // namespace velto
