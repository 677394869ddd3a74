#include "lib/text_clip.hpp"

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

std::string clip_for_display(std::string_view text, std::size_t max_bytes, std::size_t max_lines) {
    std::size_t breaks = 0;
    for (std::size_t i = 0; i < text.size() && i < max_bytes; ++i) {
        if (text[i] != '\n' || ++breaks < max_lines) continue;
        return std::string(text.substr(0, i)) + "\n\xE2\x80\xA6";
    }
    return clip_utf8(text, max_bytes);
}

} // namespace velto
