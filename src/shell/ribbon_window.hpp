#pragma once
// The strip window "ribbon": across the top of the primary display's work area.
#include "lib/command_result.hpp"

namespace velto::shell {

// Main thread only.
CommandResult open_ribbon_window_now();
CommandResult close_ribbon_window_now();

} // namespace velto::shell
