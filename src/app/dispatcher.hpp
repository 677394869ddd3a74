#pragma once
// Routes the page's invoke calls to the program's commands: exact name match,
// argument decoding in a fixed key order, synchronous or task mode, exactly one
// reply per handled call.
#include "lib/app_handle.hpp"
#include "lib/command_result.hpp"
#include "lib/invoke.hpp"
#include "lib/task_executor.hpp"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace velto {

struct AppState;
class CommandArgs;

// What the dispatcher needs from its host. The shell keeps one for the life of
// the process and sets `state` once during setup; a task started by
// dispatch_command holds the state it was dispatched with.
struct DispatchContext {
    std::shared_ptr<AppState> state;
    TaskExecutor& tasks = task_executor(); // where task commands run
    AppHandle app;                         // for the commands without state

    // Sets the state once (main thread): a state set before stays, and
    // `value` is then released.
    bool adopt_state(std::shared_ptr<AppState> value) {
        if (!value || state) return false;
        state = std::move(value);
        return true;
    }
};

enum class CommandMode { sync, task };

// Every command name is this many bytes long or more, and no longer than
// kLongestCommandName: the dispatcher does not look up any other name.
inline constexpr std::size_t kShortestCommandName = 7;
inline constexpr std::size_t kLongestCommandName = 19;

// One row of a command table. `run` decodes the arguments through `args` (in
// the command's key order) and runs the body; `state` is null unless
// `needs_state`, in which case the dispatcher has already resolved it.
struct CommandEntry {
    std::string_view name;
    CommandMode mode;
    bool needs_state;
    CommandResult (*run)(CommandArgs& args, AppState* state, AppHandle& app);
};

// The program's commands (command_table.cpp).
std::span<const CommandEntry> builtin_commands();

// Handles one invoke call. Returns false when the name is not a command of the
// program (the caller then replies with command_not_found_text); otherwise it
// has taken over the call and replies exactly once through msg.reply — at once
// for synchronous commands, from a worker thread for task commands.
bool dispatch_command(InvokeMessage&& msg, DispatchContext& ctx);

// The same over another command table (tests; the built-in one is the default).
bool dispatch_command(InvokeMessage&& msg, DispatchContext& ctx,
                      std::span<const CommandEntry> table);

// "Command {name} not found"
std::string command_not_found_text(std::string_view name);

// Calls a command and waits for its reply, whatever its mode; an unknown name
// gives the not-found failure. For tests and tools — never on the GTK main
// thread, which must not wait on tasks.
CommandResult call_command(DispatchContext& ctx, const std::string& name, Json args,
                           std::string window_label = "main");

} // namespace velto
