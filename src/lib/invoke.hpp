#pragma once
// One call of the page's invoke bridge, as the shell hands it to the dispatcher.
#include "lib/command_result.hpp"

#include <functional>
#include <string>

namespace velto {

// Sends the one reply of a call. The shell's implementation may be called from
// any thread; it hands the reply to the page on the main thread.
using ReplyFn = std::function<void(CommandResult)>;

struct InvokeMessage {
    std::string command;
    Json args = Json::object();
    std::string window_label; // "main", "ribbon"
    ReplyFn reply;
};

} // namespace velto
