#pragma once
// Restarting the program: the running executable is started anew in place of
// this process.
#include <string>

namespace velto::shell {

// Remembers the arguments the program was started with.
void remember_command_line(int argc, char** argv);

// Reaps, as they end, the processes a previous image of this process left.
void adopt_children_of_previous_image();

// Replaces the process with a fresh start of the same executable. Returns only
// on failure, with its reason.
std::string restart_process();

} // namespace velto::shell
