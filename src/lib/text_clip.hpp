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
// Every break the text layout honours ends a line (CR, LF, CR LF, VT, FF, NEL,
// U+2028, U+2029).
std::string clip_for_display(std::string_view text, std::size_t max_bytes, std::size_t max_lines);

// `text` as a dialog should lay it out: every line break (CR LF, CR, VT, FF,
// NEL, U+2028, U+2029) becomes one LF, and a tab or any other control
// character (C0, DEL, C1) one space. The layout would stretch each tab to the
// next tab stop, so that a run of them widens a dialog past any screen, and it
// draws the other controls as missing-character boxes.
std::string display_text(std::string_view text);

// `text` as a window title should show it: display_text, with each line break
// a space too, since a title is one line.
std::string title_text(std::string_view text);

// A name that another party suggests for a file, reduced to a plain name in
// whatever folder the user picks: the part after the last "/" or "\", without
// control, line-separator or bidirectional-formatting characters, ill-formed
// UTF-8 or leading dots, at most `max_bytes` bytes. A longer name loses the end
// of its stem, on a character boundary, and keeps its extension (".pdf",
// ".tar.gz"): the type the file opens as. Empty when nothing is left.
std::string plain_file_name(std::string_view suggested, std::size_t max_bytes = 255);

// `text` with "&", "<" and ">" written as entities, so that a reader of markup
// shows it as it is.
std::string escape_markup(std::string_view text);

} // namespace velto
