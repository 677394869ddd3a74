#pragma once
// What the portable core may ask of the running desktop shell. The GTK shell
// fills these in; tests supply their own. Every member may be empty (absent).
#include "lib/command_result.hpp"
#include "lib/result.hpp"

#include <functional>
#include <string>

namespace velto {

struct AppHandle {
    // Emit an event to every page. Safe to call from any thread.
    std::function<void(const std::string& event, const Json& payload)> emit;
    // The same with the payload as JSON text, delivered as is (a record keeps
    // its declared key order).
    std::function<void(const std::string& event, const std::string& payload_json)> emit_text;
    // Run work on the main (GTK) thread. Safe to call from any thread.
    std::function<void(std::function<void()>)> run_on_main;
    // Window commands that only the shell can carry out (main thread).
    std::function<CommandResult()> open_ribbon_window;
    std::function<CommandResult()> close_ribbon_window;
    // Starts the program anew in place of this process; returns only when
    // that failed, with the reason.
    std::function<Result<void>()> restart;
};

} // namespace velto
