/*
 * Runs an external tool under a time limit and returns its standard output as valid UTF-8, or
 * nullopt. run_tool spawns the program through PATH with stdin and stderr on /dev/null and stdout
 * on a pipe, in its own process group. One deadline covers both reading to end of file and waiting
 * for the exit; when either runs out, the whole group is killed and reaped. The exit status is not
 * checked.
 */
#include "system/tool_run.hpp"

#include "lib/glib_ptr.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velto {

namespace {

using Clock = std::chrono::steady_clock;

// 2.3 ms left gives 3; a passed deadline gives 0, so poll returns at once.
int ms_until(Clock::time_point deadline) {
    // Rounded up: a wait never ends short of the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

class SpawnSetup {
  public:
    explicit SpawnSetup(int stdout_fd) {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
        // dup2 clears close-on-exec on fd 1, so the pipe's write end reaches the tool as its
        // stdout while the original pipe descriptors close at exec.
        posix_spawn_file_actions_adddup2(&actions_, stdout_fd, 1);
        posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_init(&attr_);
        // Its own process group, so that a kill reaches whatever it started;
        // signal mask and dispositions as a fresh process has them.
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                             POSIX_SPAWN_SETSIGDEF);
        // Group 0 makes the child its own group leader, with group id equal to its pid, which
        // kill(-pid) relies on.
        posix_spawnattr_setpgroup(&attr_, 0);
        posix_spawnattr_setsigmask(&attr_, &none);
        // Every signal goes back to its default action, so signals ignored here are not ignored in
        // the tool.
        posix_spawnattr_setsigdefault(&attr_, &all);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions_);
        posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

void kill_and_reap(pid_t pid) {
    // The negative pid targets the whole group; waitpid then reaps only the direct child.
    kill(-pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Reads until end of file or the deadline; false when the deadline came first.
bool read_all(int fd, std::string& out, Clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, ms_until(deadline));
        if (ready < 0 && errno == EINTR) continue;
        // A timeout (0) or a poll error other than EINTR ends the read as incomplete.
        if (ready <= 0) return false;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file (0) and a read error both end the loop as complete, keeping what was read.
        if (n <= 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// The tool closed its output; it still has to end before the deadline.
bool wait_exit(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        // WNOHANG checks without blocking; between checks, poll with no descriptors sleeps 5 ms.
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        if (done == pid) return true;
        // Any waitpid error but EINTR, such as no such child, is taken as the process being gone.
        if (done < 0 && errno != EINTR) return true; // reaped elsewhere
        if (Clock::now() >= deadline) return false;
        poll(nullptr, 0, 5);
    }
}

std::string valid_utf8(const std::string& bytes) {
    // Invalid byte sequences are replaced, so callers always get valid UTF-8; g_string_ptr frees
    // the GLib copy.
    const g_string_ptr valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
    return valid.get();
}

} // namespace

std::optional<std::string> run_tool(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds limit) {
    if (argv.empty()) return std::nullopt;
    const auto deadline = Clock::now() + limit;
    int fds[2];
    // Both ends are close-on-exec, so the tool inherits only the stdout copy made by dup2.
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    int spawned = 0;
    {
        // The scope destroys the spawn actions and attributes as soon as the spawn returns.
        SpawnSetup setup(fds[1]);
        spawned = posix_spawnp(&pid, args[0], setup.actions(), setup.attr(), args.data(), environ);
    }
    // The parent's write end must be closed before reading, or read_all would never see end of
    // file.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    const bool complete = read_all(fds[0], out, deadline);
    close(fds[0]);
    // An incomplete read or a late exit kills the group, so no tool outlives the limit.
    if (!complete || !wait_exit(pid, deadline)) {
        kill_and_reap(pid);
        return std::nullopt;
    }
    return valid_utf8(out);
}

bool tool_exists(const std::string& name) {
    // A search of PATH only; the program is not run.
    const g_string_ptr path(g_find_program_in_path(name.c_str()));
    return path != nullptr;
}

} // namespace velto
