/*
 * Copies the text one character at a time, using Pango's cursor positions to find where clusters
 * start. Whenever a cluster runs past the limit, a zero-width space is inserted before the next
 * character is copied.
 */
#include "breakable_text.hpp"

#include "lib/glib_ptr.hpp"

#include <pango/pango.h>
#include <vector>

namespace velto::shell {

namespace {

constexpr int kMaxClusterChars = 20;
constexpr std::string_view kZeroWidthSpace = "\u200B";

} // namespace

std::string breakable_text(std::string_view text) {
    // Ill-formed bytes become U+FFFD first, so g_utf8_next_char below always steps over whole
    // characters.
    const g_string_ptr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
    const std::string_view source(valid.get());
    const glong chars = g_utf8_strlen(source.data(), static_cast<gssize>(source.size()));
    // The layout's own notion of a cluster: a cursor may stand only at its start.
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(chars) + 1);
    pango_get_log_attrs(source.data(), static_cast<int>(source.size()), -1,
                        pango_language_get_default(), attrs.data(), static_cast<int>(attrs.size()));
    std::string shown;
    shown.reserve(source.size());
    const char* at = source.data();
    // This counts the characters since the last cursor position. In a cluster of 45 characters,
    // spaces go before the 21st and the 41st.
    int in_cluster = 0;
    for (glong i = 0; i < chars; ++i) {
        if (attrs[static_cast<std::size_t>(i)].is_cursor_position) {
            in_cluster = 0;
        } else if (in_cluster >= kMaxClusterChars) {
            shown += kZeroWidthSpace;
            in_cluster = 0;
        }
        const char* next = g_utf8_next_char(at);
        shown.append(at, next);
        at = next;
        ++in_cluster;
    }
    return shown;
}

} // namespace velto::shell
