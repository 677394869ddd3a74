#pragma once
// Start-up failures end the process at once: message on standard error, then
// an abort, or exit status 1 for a set-up of the user's that is refused.
#include <string_view>

namespace velto::shell {

[[noreturn]] void fatal_stop(std::string_view message);

// A start the user's own set-up refuses (a data folder others could write):
// the message on standard error and exit status 1. Not an abort: nothing went
// wrong in the program, and an abort would be taken for a crash.
[[noreturn]] void refuse_start(std::string_view message);

} // namespace velto::shell
