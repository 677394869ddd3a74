#include "lib/text_clip.hpp"

#include <algorithm>
#include <utility>

namespace velto {

std::string clip_utf8(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return std::string(text);
    std::size_t end = max_bytes;
    // Back off continuation bytes (10xxxxxx) to the start of their character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    std::string clipped(text.substr(0, end));
    clipped += "\xE2\x80\xA6"; // …
    return clipped;
}

namespace {

// The length in bytes of the line break that starts at `at`, 0 when none: the
// text layout ends a line at every mandatory break of Unicode line breaking
// (LF, CR, CR LF as one, VT, FF, NEL, LS, PS), not only at LF.
std::size_t line_break_at(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    switch (byte(at)) {
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case '\r':
        return byte(at + 1) == '\n' ? 2 : 1;
    case 0xC2: // U+0085
        return byte(at + 1) == 0x85 ? 2 : 0;
    case 0xE2: // U+2028, U+2029
        return byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9) ? 3 : 0;
    default:
        return 0;
    }
}

// The code point of the UTF-8 sequence at `at` and its length; length 0 for a
// byte that starts no well-formed sequence.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = lead < 0x80                   ? 1
                         : lead >= 0xC2 && lead < 0xE0 ? 2
                         : lead >= 0xE0 && lead < 0xF0 ? 3
                         : lead >= 0xF0 && lead < 0xF5 ? 4
                                                       : 0;
    if (length == 0 || at + length > text.size()) return {0, 0};
    char32_t point = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return {0, 0};
        point = (point << 6) | (next & 0x3F);
    }
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    if (overlong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return {0, 0};
    return {point, length};
}

// Characters a file name shown in a dialog or written to disk must not carry:
// controls (C0, DEL, C1), line and paragraph separators, and the marks and
// overrides that reorder text on screen ("\u202Efdp.exe" shows as "exe.pdf").
bool unfit_for_file_name(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The start of the character that holds byte `at`, or `at` itself when a
// character starts there.
std::size_t character_start(std::string_view text, std::size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

// The length of a file name's extension, its dot included: up to three
// trailing parts of a few ASCII letters and digits (".pdf", ".tar.gz",
// ".pkg.tar.zst"). 0 when what follows the last dot is empty, long or holds
// anything else: a sentence's end or a version, not a type.
std::size_t extension_length(std::string_view name) {
    constexpr std::size_t kMaxParts = 3, kMaxPartBytes = 16;
    std::size_t start = name.size();
    for (std::size_t parts = 0; parts < kMaxParts; ++parts) {
        const std::size_t dot = name.find_last_of('.', start == 0 ? 0 : start - 1);
        // A dot that starts the name begins no extension: a stem must be left.
        if (dot == std::string_view::npos || dot == 0) break;
        const std::string_view part = name.substr(dot + 1, start - dot - 1);
        const bool plain =
            !part.empty() && part.size() <= kMaxPartBytes &&
            std::all_of(part.begin(), part.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            });
        if (!plain) break;
        start = dot;
    }
    return name.size() - start;
}

// Appends to `name` the characters of `text` that a file name may carry,
// until one would take it past `max_bytes`; false when it stopped there.
// Ill-formed UTF-8 is dropped, and with `drop_leading_dots` so are dots at the
// start of the name.
bool append_fit_for_file_name(std::string& name, std::string_view text, std::size_t max_bytes,
                              bool drop_leading_dots) {
    for (std::size_t i = 0; i < text.size();) {
        const auto [point, length] = decode_at(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        const std::string_view character = text.substr(i, length);
        i += length;
        if (unfit_for_file_name(point)) continue;
        if (drop_leading_dots && name.empty() && point == '.') continue;
        if (name.size() + character.size() > max_bytes) return false;
        name += character;
    }
    return true;
}

} // namespace

std::string clip_for_display(std::string_view text, std::size_t max_bytes, std::size_t max_lines) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size() && i < max_bytes;) {
        const std::size_t length = line_break_at(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        if (++breaks >= max_lines) return std::string(text.substr(0, i)) + "\n\xE2\x80\xA6";
        i += length;
    }
    return clip_utf8(text, max_bytes);
}

std::string display_text(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t line_break = line_break_at(text, i)) {
            shown += '\n';
            i += line_break;
            continue;
        }
        const auto [point, length] = decode_at(text, i);
        if (length == 0) {
            shown += text[i++];
            continue;
        }
        if (point < 0x20 || (point >= 0x7F && point <= 0x9F))
            shown += ' ';
        else
            shown += text.substr(i, length);
        i += length;
    }
    return shown;
}

std::string title_text(std::string_view text) {
    std::string shown = display_text(text);
    std::replace(shown.begin(), shown.end(), '\n', ' ');
    return shown;
}

std::string plain_file_name(std::string_view suggested, std::size_t max_bytes) {
    const std::size_t separator = suggested.find_last_of("/\\");
    if (separator != std::string_view::npos) suggested.remove_prefix(separator + 1);
    std::string name;
    // A leading dot hides the file, and ".." names the folder above.
    if (append_fit_for_file_name(name, suggested, max_bytes, true)) return name;
    // Too long. Its extension is at its end, which the name read so far may be
    // far from (a page can suggest megabytes): it is read from the last bytes.
    constexpr std::size_t kTailBytes = 256;
    std::size_t from = suggested.size() > kTailBytes ? suggested.size() - kTailBytes : 0;
    while (from < suggested.size() && (static_cast<unsigned char>(suggested[from]) & 0xC0) == 0x80)
        ++from;
    std::string tail;
    (void)append_fit_for_file_name(tail, suggested.substr(from), kTailBytes, false);
    const std::size_t extension = extension_length(tail);
    if (extension >= max_bytes) return name;
    name.resize(character_start(name, std::min(name.size(), max_bytes - extension)));
    return name + tail.substr(tail.size() - extension);
}

std::string escape_markup(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace velto
