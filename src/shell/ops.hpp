#pragma once
// Built-in shell operations ("app:version", "dialog:open", …) and the plugins
// that bring them, each with the script it adds to every page.
#include "lib/command_result.hpp"
#include "lib/invoke.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace velto::shell {

struct ShellWindow;

struct OpCall {
    std::string name;
    std::string label;   // the calling window
    ShellWindow* window; // valid while the handler runs synchronously
    Json args;
    ReplyFn reply; // exactly once; any thread
};

using OpHandler = std::function<void(OpCall&&)>;
using OpTable = std::map<std::string, OpHandler, std::less<>>;

struct ShellPlugin {
    std::string_view name;
    std::string_view page_script; // empty: none
    void (*install)(OpTable&);
};

// The plugins, in the order they are registered.
ShellPlugin url_opener_plugin();
ShellPlugin dialogs_plugin();
ShellPlugin notifications_plugin();
ShellPlugin updater_plugin();
ShellPlugin process_control_plugin();

// The shell's own services: application information, events, windows.
void install_app_ops(OpTable& ops);
void install_event_ops(OpTable& ops);
void install_window_ops(OpTable& ops);
// Test build only: operations the end-to-end tests use to set up windows.
void install_test_ops(OpTable& ops);

// Reads an optional string argument ("" when absent or not a string).
std::string string_arg(const Json& args, std::string_view key);

} // namespace velto::shell
