// Operations for the end-to-end tests only: they exist in velto-panel-e2e and
// are absent (refused by the permission table) in the shipped program.
#include "lib/task_executor.hpp"
#include "ops.hpp"
#include "shell.hpp"
#include "window.hpp"

#include <stdexcept>

namespace velto::shell {

void install_test_ops([[maybe_unused]] OpTable& ops) {
#if VELTO_AUTOMATION
    // Opens another window of the app's page, e.g. to check that windows share
    // local storage. Labels "main" and "ribbon" are refused.
    ops["e2e:open_window"] = [](OpCall&& call) {
        std::string label = string_arg(call.args, "label");
        if (label.empty() || label == "main" || label == "ribbon") {
            call.reply(CommandResult::failure("e2e:open_window needs a test label"));
            return;
        }
        std::string error;
        WindowSpec spec;
        spec.label = label;
        spec.page = "index.html";
        spec.title = "Velto Panel (" + label + ")";
        if (!create_window(spec, &error)) {
            call.reply(CommandResult::failure(error));
            return;
        }
        call.reply(CommandResult::success(nullptr));
    };
    // The same close request a window manager's close button sends.
    ops["e2e:request_close"] = [](OpCall&& call) {
        ShellWindow* window = find_window(string_arg(call.args, "label"));
        if (!window) {
            call.reply(CommandResult::failure("no such window"));
            return;
        }
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        event->any.window =
            GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window->window))));
        event->any.send_event = TRUE;
        gtk_main_do_event(event);
        gdk_event_free(event);
        call.reply(CommandResult::success(nullptr));
    };
    // The strip window through the same handle the commands use, from a worker
    // thread as the open command runs.
    ops["e2e:ribbon"] = [](OpCall&& call) {
        const bool open = string_arg(call.args, "action") == "open";
        task_executor().submit([open, reply = std::move(call.reply)] {
            const AppHandle& app = the_shell().handle;
            reply(open ? app.open_ribbon_window() : app.close_ribbon_window());
        });
    };
    // A record with a declared, non-alphabetical key order at two levels: it
    // must reach the page in that order.
    ops["e2e:ordered_record"] = [](OpCall&& call) {
        OrderedJson detail;
        detail["zulu"] = 1;
        detail["alpha"] = OrderedJson::array({OrderedJson{{"yankee", true}, {"bravo", "b"}}});
        OrderedJson record;
        record["id"] = "r1";
        record["status"] = "DOWNLOADING";
        record["total_bytes"] = nullptr;
        record["detail"] = std::move(detail);
        record["error"] = nullptr;
        call.reply(CommandResult::success_record(std::move(record)));
    };
    // An operation that fails by throwing, as a bug would.
    ops["e2e:throw"] = [](OpCall&&) { throw std::runtime_error("thrown on purpose"); };
    // Whether a window is shown on screen.
    ops["e2e:window_visible"] = [](OpCall&& call) {
        ShellWindow* window = find_window(string_arg(call.args, "label"));
        call.reply(
            CommandResult::success(window && gtk_widget_get_visible(GTK_WIDGET(window->window))));
    };
#endif
}

} // namespace velto::shell
