#pragma once
// The overlay title bar: no title bar of its own, the page fills the window and
// close / minimise / maximise buttons float over its top-left corner.
#include <gtk/gtk.h>
#include <optional>

namespace velto::shell {

// Returns the widget to put into `window` in place of `content`.
GtkWidget* wrap_with_window_controls(GtkWindow* window, GtkWidget* content);

// Centres the buttons vertically on `centre_y` (page pixels from the top), or
// puts them back in their default place when it is empty. A window without
// the buttons is left as it is.
void place_window_controls(GtkWindow* window, std::optional<double> centre_y);

} // namespace velto::shell
