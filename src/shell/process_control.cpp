#include "process_control.hpp"

#include "ops.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace velto::shell {

namespace {

std::vector<char*>& saved_argv() {
    static std::vector<char*> argv;
    return argv;
}

void install(OpTable& ops) {
    ops["process:restart"] = [](OpCall&& call) {
        // Answered only when the restart could not happen.
        call.reply(CommandResult::failure(restart_process()));
    };
}

} // namespace

void remember_command_line(int argc, char** argv) {
    saved_argv().assign(argv, argv + argc);
    saved_argv().push_back(nullptr);
}

std::string restart_process() {
    std::fflush(nullptr);
    std::vector<char*>& argv = saved_argv();
    char fallback[] = "velto-panel";
    char* fallback_argv[] = {fallback, nullptr};
    // Every descriptor of ours is close-on-exec (the instance lock included), so
    // the new process starts clean and can take the lock again.
    execv("/proc/self/exe", argv.empty() ? fallback_argv : argv.data());
    return std::string("restart failed: ") + std::strerror(errno);
}

ShellPlugin process_control_plugin() { return {"process", {}, install}; }

} // namespace velto::shell
