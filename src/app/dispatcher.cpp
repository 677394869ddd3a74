/*
 * Finds an invoke call's command by exact name, then either runs it at once on the calling thread
 * or submits it as a detached task, and sends the result through the message's reply callback.
 * run_command turns a missing state or any escaping exception into a failure result. call_command
 * waits on a promise that this callback fills.
 */
#include "app/dispatcher.hpp"

#include "lib/command_args.hpp"

#include <exception>
#include <future>
#include <memory>

namespace velto {

namespace {

// A name outside the 7 to 19 byte bounds is refused without a scan. Otherwise the first exact
// match in table order wins, so a later duplicate is never reached.
const CommandEntry* find_command(std::span<const CommandEntry> table, std::string_view name) {
    if (name.size() < kShortestCommandName || name.size() > kLongestCommandName) return nullptr;
    for (const CommandEntry& entry : table) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

std::string state_not_registered_text(std::string_view command) {
    return "state not registered for field `state` on command `" + std::string(command) + "`";
}

// Decodes the state, then the arguments, then runs the body. Never throws: a
// decoding failure or an exception escaping a body becomes the failure reply.
CommandResult run_command(const CommandEntry& entry, const InvokeMessage& msg,
                          const std::shared_ptr<AppState>& state, AppHandle& app) {
    // This is checked before decoding, so a command that needs state fails without reading any
    // argument when none is registered.
    if (entry.needs_state && !state)
        return CommandResult::failure(state_not_registered_text(entry.name));
    try {
        CommandArgs args(entry.name, msg.args);
        return entry.run(args, state.get(), app);
    } catch (const ArgumentError& e) {
        // An argument error's text is the reply as it stands, without the command-name prefix that
        // other exceptions get.
        return CommandResult::failure(e.what());
    } catch (const std::exception& e) {
        return CommandResult::failure(std::string(entry.name) + " failed: " + e.what());
    } catch (...) {
        return CommandResult::failure(std::string(entry.name) + " failed");
    }
}

void send_reply(const InvokeMessage& msg, CommandResult result) {
    // With no reply callback, the result is dropped.
    if (msg.reply) msg.reply(std::move(result));
}

} // namespace

std::string command_not_found_text(std::string_view name) {
    return "Command " + std::string(name) + " not found";
}

bool dispatch_command(InvokeMessage&& msg, DispatchContext& ctx) {
    return dispatch_command(std::move(msg), ctx, builtin_commands());
}

bool dispatch_command(InvokeMessage&& msg, DispatchContext& ctx,
                      std::span<const CommandEntry> table) {
    const CommandEntry* entry = find_command(table, msg.command);
    if (!entry) return false;

    if (entry->mode == CommandMode::sync) {
        send_reply(msg, run_command(*entry, msg, ctx.state, ctx.app));
        return true;
    }
    // The task owns the message; its handle is not kept (detached).
    ctx.tasks.submit([entry, state = ctx.state, app = ctx.app, message = std::move(msg)]() mutable {
        send_reply(message, run_command(*entry, message, state, app));
    });
    return true;
}

CommandResult call_command(DispatchContext& ctx, const std::string& name, Json args,
                           std::string window_label) {
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto future = promise->get_future();
    InvokeMessage msg{name, std::move(args), std::move(window_label),
                      [promise](CommandResult r) { promise->set_value(std::move(r)); }};
    // The promise is shared because the callback may fire on a worker thread. For a sync command,
    // the value is already set before `get` is called.
    if (!dispatch_command(std::move(msg), ctx)) {
        return CommandResult::failure(command_not_found_text(name));
    }
    return future.get();
}

} // namespace velto
