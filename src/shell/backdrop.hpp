#pragma once
// The backdrop behind a window's page: an RGBA window with a tinted, rounded,
// partly transparent background where a compositor runs; an opaque background
// otherwise. Its colour is the page's theme background, which the page names
// (window:set_backdrop), never the desktop's light or dark setting: the page's
// text is designed against it. Never fails: the opaque form is always possible.
#include <cstdint>
#include <gtk/gtk.h>
#include <optional>
#include <string_view>

namespace velto::shell {

struct BackdropColour {
    std::uint8_t r = 0, g = 0, b = 0;
};

// The default theme's background: a window shows it until its page names its own.
inline constexpr BackdropColour kDefaultBackdrop{0x0b, 0x1d, 0x3a};

// "#rrggbb" with hex digits of either case, nothing else.
std::optional<BackdropColour> parse_backdrop_colour(std::string_view text);

// Gives the window its backdrop. Returns whether the translucent form was
// applied (false: opaque fallback).
bool apply_backdrop(GtkWindow* window, int corner_radius);

// Repaints the window's backdrop in this colour (kept for a backdrop applied later).
void set_backdrop_colour(GtkWindow* window, BackdropColour colour);

} // namespace velto::shell
