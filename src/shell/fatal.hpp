#pragma once
// Start-up failures end the process at once: message on standard error, abort.
#include <string_view>

namespace velto::shell {

[[noreturn]] void fatal_stop(std::string_view message);

} // namespace velto::shell
