/*
 * Both functions print the message to standard error. fatal_stop then aborts, while refuse_start
 * flushes every stream and leaves through _exit(1), running no exit handlers.
 */
#include "fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace velto::shell {

void fatal_stop(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

void refuse_start(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(nullptr);
    _exit(1);
}

} // namespace velto::shell
