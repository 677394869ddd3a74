#pragma once
// One message of the page script (the shell's ipc.js) as the shell reads it:
// the JSON text
//   {"secret":S,"kind":"invoke"|"op","name":N,"args":A}
// S is the calling window's bridge secret, which only the app's own top-level
// page holds; "args" may be left out ({}); any other member is ignored.
#include "lib/json.hpp"
#include "lib/result.hpp"

#include <string>
#include <string_view>

namespace velto {

enum class BridgeKind { invoke, op };

// A Json value may allocate while it is destroyed (it takes nested values apart
// without recursion); out of memory there ends the program anyway.
// NOLINTNEXTLINE(bugprone-exception-escape)
struct BridgeCall {
    BridgeKind kind;
    std::string name;
    Json args; // a non-object is handed on as is: commands read it as an object without keys
};

inline constexpr std::string_view kMalformedCallText = "malformed call";
inline constexpr std::string_view kRefusedCallText = "calls are refused outside the app";
inline constexpr std::string_view kTooDeepCallText =
    "call arguments are nested deeper than 128 levels";

// Reads one message; a failure's text is what answers it. Checked in order:
// arguments nested deeper than kMaxJsonNesting (before anything is parsed),
// then the message's form, then the secret (compared in constant time).
Result<BridgeCall> read_bridge_message(std::string_view text, std::string_view secret);

// A new bridge secret: 32 bytes from the system's secure random source, as 64
// hex digits. Empty when that source cannot be used.
std::string new_bridge_secret();

} // namespace velto
