#include "shell.hpp"

#include <thread>

namespace velto::shell {

namespace {
const std::thread::id main_thread_id = std::this_thread::get_id();
} // namespace

Shell& the_shell() {
    // Never destroyed: worker threads may still hold references at exit.
    static Shell* shell = new Shell();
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
