/*
 * Native events reach pages as a call to window.__VELTO_IPC__.dispatch, which is evaluated only in
 * windows whose page subscribed to that event name. Each window keeps its own listeners map, keyed
 * by ids from the shell-wide counter. event:listen adds an entry and answers with its id,
 * event:unlisten removes one by id, and forget_listeners empties the map. An emit to all pages
 * builds the script once and reuses it for every window.
 */
#include "events.hpp"

#include "shell.hpp"

namespace velto::shell {

void emit_to_pages(const std::string& event, const Json& payload) {
    // The payload is written as compact JSON with non-ASCII kept as is; invalid UTF-8 inside a
    // string becomes U+FFFD instead of throwing.
    emit_text_to_pages(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

namespace {

void dispatch_in(ShellWindow& window, const std::string& event, const std::string& script) {
    // The window runs the script only when one of its listeners carries exactly this name, so a
    // page with none evaluates nothing.
    bool listening = false;
    for (const auto& [id, name] : window.listeners)
        listening = listening || name == event;
    if (!listening) return;
    webkit_web_view_evaluate_javascript(window.view, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

std::string dispatch_script(const std::string& event, const std::string& payload_json) {
    // Dumping the name as JSON makes it a quoted script string literal. The leading check makes
    // the call do nothing on a page without the dispatcher.
    return "window.__VELTO_IPC__&&window.__VELTO_IPC__.dispatch(" + Json(event).dump() + "," +
           payload_json + ")";
}

} // namespace

void emit_text_to_pages(const std::string& event, const std::string& payload_json) {
    const std::string script = dispatch_script(event, payload_json);
    for (auto& window : the_shell().windows)
        dispatch_in(*window, event, script);
}

void emit_to_window(const std::string& label, const std::string& event, const Json& payload) {
    if (ShellWindow* window = find_window(label))
        dispatch_in(
            *window, event,
            dispatch_script(event, payload.dump(-1, ' ', false, Json::error_handler_t::replace)));
}

void forget_listeners(ShellWindow& window) {
    window.listeners.clear();
}

void install_event_ops(OpTable& ops) {
    ops["event:listen"] = [](OpCall&& call) {
        std::string event = string_arg(call.args, "event");
        if (event.empty() || !call.window) {
            call.reply(CommandResult::failure("event:listen needs an event name"));
            return;
        }
        std::int64_t id = the_shell().next_listener_id++;
        call.window->listeners[id] = event;
        call.reply(CommandResult::success(id));
    };
    ops["event:unlisten"] = [](OpCall&& call) {
        if (call.window && call.args.is_object() && call.args.contains("id") &&
            call.args["id"].is_number_integer())
            call.window->listeners.erase(call.args["id"].get<std::int64_t>());
        call.reply(CommandResult::success(nullptr));
    };
}

} // namespace velto::shell
