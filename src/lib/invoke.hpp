#pragma once
// One call of the page's invoke bridge, as the shell hands it to the dispatcher.
#include "lib/command_result.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace velto {

// Sends the one reply of a call. The shell's implementation may be called from
// any thread; it hands the reply to the page on the main thread.
using ReplyFn = std::function<void(CommandResult)>;

// The call's arguments: a JSON object, or a raw byte body.
using InvokePayload = std::variant<Json, std::vector<std::uint8_t>>;

struct InvokeMessage {
    std::string command;
    InvokePayload payload = Json::object();
    std::string window_label; // "main", "ribbon"
    ReplyFn reply;
};

} // namespace velto
