#include "process_control.hpp"

#include "ops.hpp"
#include "shell.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace velto::shell {

namespace {

std::vector<char*>& saved_argv() {
    static std::vector<char*> argv;
    return argv;
}

std::string& saved_executable() {
    static std::string path;
    return path;
}

void mark_descriptors_close_on_exec() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    const int own = dirfd(dir);
    while (dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2 || fd == own) continue;
        const int flags = fcntl(fd, F_GETFD);
        if (flags >= 0) fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(dir);
}

} // namespace

void install_process_ops(OpTable& ops) {
    ops["process:restart"] = [](OpCall&& call) {
        // Answered only when the restart could not happen.
        call.reply(CommandResult::failure(restart_process().error()));
    };
}

void adopt_children_of_previous_image() {
    // After a restart the processes of the old image are still our children;
    // reap them when they end instead of leaving zombies behind.
    const std::string path = "/proc/self/task/" + std::to_string(getpid()) + "/children";
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return;
    int pid = 0;
    while (std::fscanf(file, "%d", &pid) == 1)
        g_child_watch_add(
            pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
    std::fclose(file);
}

void remember_command_line(int argc, char** argv) {
    saved_argv().assign(argv, argv + argc);
    saved_argv().push_back(nullptr);
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) saved_executable().assign(buffer, static_cast<std::size_t>(n));
}

const std::string& executable_path() {
    return saved_executable();
}

Result<void> restart_process() {
    std::fflush(nullptr);
    std::vector<char*>& argv = saved_argv();
    char fallback[] = "velto-panel";
    char* fallback_argv[] = {fallback, nullptr};
    // Nothing may cross into the new image: the instance lock must be free for
    // it, and the old network process ends only once its socket closes.
    mark_descriptors_close_on_exec();
    // By path, not /proc/self/exe: after an update that names the replaced file.
    const std::string& exe = saved_executable();
    const char* path = exe.empty() ? "/proc/self/exe" : exe.c_str();
    if (access(path, X_OK) != 0)
        return Failure{std::string("restart failed: ") + std::strerror(errno)};
    end_web_processes();
    execv(path, argv.empty() ? fallback_argv : argv.data());
    Failure failed{std::string("restart failed: ") + std::strerror(errno)};
    // The windows carry on, with their pages started anew.
    for (auto& window : the_shell().windows)
        if (window->view) webkit_web_view_reload(window->view);
    return failed;
}

} // namespace velto::shell
