#pragma once
// The page's theme colours that the shell paints with itself: GTK's popups
// over the pages (a select's list, menus) follow the panel's theme, not the
// desktop's. The values are the style sheet's tokens (web/src/styles/tokens.css)
// as written there, "#rrggbb" or "#rrggbbaa"; a test holds the two together.
// The shell learns the theme from the background the page names for its
// backdrop, which differs from theme to theme.
#include <span>
#include <string_view>

namespace velto {

struct ThemeColours {
    std::string_view key;       // the page's theme key (data-theme)
    std::string_view bg;        // --velto-bg
    std::string_view surface;   // --velto-surface-2: the strong glass surface
    std::string_view border;    // --velto-border-strong
    std::string_view text;      // --velto-text
    std::string_view accent;    // --velto-accent
    std::string_view on_accent; // --velto-on-accent: text on the accent
};

// Every theme, the default ("blueprint") first.
std::span<const ThemeColours> theme_colours();

// The theme whose background is `bg` ("#rrggbb", either case), or null.
const ThemeColours* theme_with_background(std::string_view bg);

} // namespace velto
