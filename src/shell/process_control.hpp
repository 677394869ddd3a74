#pragma once
// Restarting the program: the running executable is started anew in place of
// this process.
#include "lib/result.hpp"

#include <string>

namespace velto::shell {

// Remembers the arguments the program was started with, and its executable.
void remember_command_line(int argc, char** argv);

// The executable's path as it was at start (empty when unknown). An update
// replaces the file at this path, and a restart starts what is there now.
const std::string& executable_path();

// Reaps, as they end, the processes a previous image of this process left.
void adopt_children_of_previous_image();

// Replaces the process with a fresh start of the same executable: it returns
// only when that failed, with the reason.
Result<void> restart_process();

} // namespace velto::shell
