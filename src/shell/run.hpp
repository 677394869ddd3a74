#pragma once
// Assembles the shell and gives the main thread to the GTK event loop.
namespace velto::shell {

[[noreturn]] void run(int argc, char** argv);

} // namespace velto::shell
