#pragma once
// The overlay title bar: no title bar of its own, the page fills the window and
// close / minimise / maximise buttons float over its top-left corner.
#include <gtk/gtk.h>

namespace velto::shell {

// Returns the widget to put into `window` in place of `content`.
GtkWidget* wrap_with_window_controls(GtkWindow* window, GtkWidget* content);

} // namespace velto::shell
