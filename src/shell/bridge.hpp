#pragma once
// The invoke bridge: the script message handler "velto" with reply. Calls come
// only from pages of the app's own origin; program commands go to the
// dispatcher, built-in operations through the permission check to their handler.
#include "shell.hpp"

namespace velto::shell {

// Registers the handler on the window's own content manager.
void install_bridge(ShellWindow& window);

// Runs one built-in operation for a page of `origin` (permission check first).
void run_op(OpCall&& call, const std::string& origin);

// Runs `work` on the main thread: now when called there, else from the loop.
void post_to_main(std::function<void()> work);

} // namespace velto::shell
