#pragma once
// Tells a window's page whether the window can be seen: hidden (closed to the
// tray) and minimised both count as not shown. A page cannot learn of
// minimising by itself, and its periodic work (the strip's network probe) has
// no reason to run for a window nobody sees.
#include <gtk/gtk.h>

namespace velto::shell {

inline constexpr const char* kWindowVisibilityEvent = "window://visibility";

// Emits {"shown": bool} to the window's page each time that changes. Main thread.
void install_visibility_events(GtkWindow* window, const char* label);

} // namespace velto::shell
