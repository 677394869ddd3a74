#pragma once
// The program's own code the shell calls back: the setup hook, run once when
// the event loop is ready (after the main window exists), and the window-event
// handler that turns closing the main window into hiding it.
#include "shell.hpp"

namespace velto::shell {

void setup_app(Shell& shell);
void handle_window_event(ShellWindow& window, WindowEvent event, bool& prevent_default);

} // namespace velto::shell
