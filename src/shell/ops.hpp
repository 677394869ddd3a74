#pragma once
// Built-in shell operations ("app:version", "dialog:open", …): a table from
// name to handler, filled by one installer per service.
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

// The built-in operations, one installer per service.
void install_opener_ops(OpTable& ops);
void install_dialog_ops(OpTable& ops);
void install_notification_ops(OpTable& ops);
void install_updater_ops(OpTable& ops);
void install_process_ops(OpTable& ops);
void install_app_ops(OpTable& ops);
void install_event_ops(OpTable& ops);
void install_window_ops(OpTable& ops);
// Test build only: operations the end-to-end tests use to set up windows.
void install_test_ops(OpTable& ops);
// Test build only: how long the next call of a program command is to wait
// before it runs, as a test asked with "e2e:hold_next_invoke" (0: not held).
unsigned take_invoke_hold_ms(std::string_view command);

// Reads an optional string argument ("" when absent or not a string).
std::string string_arg(const Json& args, std::string_view key);

} // namespace velto::shell
