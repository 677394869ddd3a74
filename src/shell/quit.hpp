#pragma once
// Ways to quit while the main window may be hidden: Ctrl+Q in any window,
// SIGINT/SIGTERM, and a status icon with a Quit item where the desktop has a tray.
#include <gtk/gtk.h>

namespace velto::shell {

void quit_app();
void install_quit_signals();
void add_quit_shortcut(GtkWindow* window);
void install_status_icon(GdkPixbuf* icon);

} // namespace velto::shell
