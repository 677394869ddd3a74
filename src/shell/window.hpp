#pragma once
// Shell windows: a GTK window holding one web view of the app's own origin.
#include "lib/result.hpp"
#include "lib/window_spec.hpp"
#include "shell.hpp"

namespace velto::shell {

// Creates and loads the window; it is shown once its page has drawn its first
// screen (page_rendered), or after a few seconds without that. Fails when a
// window with that label exists.
Result<ShellWindow*> create_window(const WindowSpec& spec);

// The window's page has drawn its first screen: the window is shown if it is
// still waiting for that (not when it was shown, hidden or closed meanwhile).
void page_rendered(ShellWindow& window);

// Brings the window to the front: shown, out of the dock, raised and focused.
// `startup_id` is the launcher's startup-notification id of the start that
// asked (may be empty): with it the desktop lets the window take the focus.
// A window still waiting for its page's first render shows when that comes.
void bring_to_front(ShellWindow& window, const std::string& startup_id);

// The shell's close request: the main window is only hidden; any other window
// is destroyed (and window://destroyed is emitted).
void request_close(ShellWindow& window);

} // namespace velto::shell
