#include "app_handle.hpp"

#include "bridge.hpp"
#include "events.hpp"
#include "process_control.hpp"
#include "ribbon_window.hpp"
#include "shell.hpp"

#include <future>

namespace velto::shell {

namespace {

// Window work happens on the main thread; a task waits for its answer there.
// The main thread itself never waits on a task, so this cannot deadlock.
CommandResult on_main_and_wait(CommandResult (*work)()) {
    if (on_main_thread()) return work();
    auto done = std::make_shared<std::promise<CommandResult>>();
    auto answer = done->get_future();
    post_to_main([work, done] { done->set_value(work()); });
    return answer.get();
}

} // namespace

AppHandle make_app_handle() {
    AppHandle handle;
    handle.emit = [](const std::string& event, const Json& payload) {
        post_to_main([event, payload] { emit_to_pages(event, payload); });
    };
    handle.emit_text = [](const std::string& event, const std::string& payload_json) {
        post_to_main([event, payload_json] { emit_text_to_pages(event, payload_json); });
    };
    handle.run_on_main = [](std::function<void()> work) { post_to_main(std::move(work)); };
    handle.open_ribbon_window = [] { return on_main_and_wait(open_ribbon_window_now); };
    handle.close_ribbon_window = [] { return on_main_and_wait(close_ribbon_window_now); };
    handle.restart = [] { return restart_process(); };
    return handle;
}

} // namespace velto::shell
