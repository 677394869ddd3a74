#pragma once
// Native events to pages: pages subscribe with event:listen, the shell delivers
// through window.__VELTO_IPC__.dispatch in every page that listens.
#include "lib/json.hpp"

#include <string>

namespace velto::shell {

struct ShellWindow;

// Main thread only.
void emit_to_pages(const std::string& event, const Json& payload);
// The same with the payload already written as JSON text (trusted, ours).
void emit_text_to_pages(const std::string& event, const std::string& payload_json);

// The same for the page of one window only (nothing when it is gone).
void emit_to_window(const std::string& label, const std::string& event, const Json& payload);

// A page (re)loaded: its subscriptions went with the old document.
void forget_listeners(ShellWindow& window);

} // namespace velto::shell
