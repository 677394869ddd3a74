#pragma once
// Cutting UTF-8 text to a size for display.
#include <cstddef>
#include <string>
#include <string_view>

namespace velto {

// `text` when it has at most `max_bytes` bytes; otherwise its longest start of
// at most `max_bytes` bytes that ends on a character boundary, followed by "…".
std::string clip_utf8(std::string_view text, std::size_t max_bytes);

// clip_utf8, and past `max_lines` lines cut at the end of the last one kept,
// followed by "…": a taller text would push a dialog's buttons off screen.
std::string clip_for_display(std::string_view text, std::size_t max_bytes, std::size_t max_lines);

} // namespace velto
