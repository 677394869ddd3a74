#pragma once
// GTK's own popups over the pages in the panel's theme: the list a <select>
// opens, the page's context menu and the tray icon's menu. Left to GTK they are
// the desktop theme's white with a blue highlight over a dark page, and read
// as belonging to another program.
#include <string_view>

namespace velto::shell {

// Paints the popups in the theme whose background the pages name for their
// backdrop (window:set_backdrop, "#rrggbb"). A background of no known theme
// leaves them as they are. Main thread; the first call (at start, with the
// default theme) installs the style for the whole screen.
void theme_popups(std::string_view page_background);

} // namespace velto::shell
