#include "shell.hpp"

#include <climits>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace velto::shell {

namespace {
const std::thread::id main_thread_id = std::this_thread::get_id();
} // namespace

Shell& the_shell() {
    // Never destroyed: worker threads may still hold references at exit.
    static auto* shell = new Shell();
    return *shell;
}

ShellWindow* find_window(std::string_view label) {
    for (auto& w : the_shell().windows)
        if (w->label == label) return w.get();
    return nullptr;
}

ShellWindow* find_window(WebKitWebView* view) {
    for (auto& w : the_shell().windows)
        if (w->view == view) return w.get();
    return nullptr;
}

void end_web_processes() {
    for (auto& window : the_shell().windows)
        if (window->view) webkit_web_view_terminate_web_process(window->view);
    // Web processes that no window shows any more (kept by WebKit for reuse,
    // or left behind by a page that moved on) are ours to end as well.
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return;
    while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream children(std::string("/proc/self/task/") + task->d_name + "/children");
        for (pid_t child = 0; children >> child;) {
            char exe[PATH_MAX];
            const std::string link = "/proc/" + std::to_string(child) + "/exe";
            const ssize_t n = readlink(link.c_str(), exe, sizeof exe - 1);
            if (n <= 0) continue;
            const std::string_view path(exe, static_cast<std::size_t>(n));
            if (path.substr(path.rfind('/') + 1) == "WebKitWebProcess") kill(child, SIGKILL);
        }
    }
    closedir(tasks);
}

bool on_main_thread() {
    return std::this_thread::get_id() == main_thread_id;
}

std::string string_arg(const Json& args, std::string_view key) {
    if (!args.is_object()) return {};
    auto it = args.find(key);
    if (it == args.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

} // namespace velto::shell
