#pragma once
// What the portable core may ask of the shell (events, main-thread work, the
// strip window, restart), backed by the running GTK shell.
#include "lib/app_handle.hpp"

namespace velto::shell {

AppHandle make_app_handle();

} // namespace velto::shell
