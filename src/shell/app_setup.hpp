#pragma once
// The program's own start-up and window rules: the application state and the
// main window's backdrop, set up once the event loop is ready (after the main
// window exists); closing the main window hides it.
#include "shell.hpp"

namespace velto::shell {

void setup_app(Shell& shell);

// Whether a close request on `window` is turned into hiding it (the main window).
bool hide_instead_of_close(ShellWindow& window);

} // namespace velto::shell
