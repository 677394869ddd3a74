// Operations for the end-to-end tests only: they exist in velto-panel-e2e and
// are absent (refused by the permission table) in the shipped program.
#include "lib/task_executor.hpp"
#include "ops.hpp"
#include "shell.hpp"
#include "window.hpp"

#include <deque>
#include <stdexcept>
#include <utility>

namespace velto::shell {

#if VELTO_AUTOMATION
namespace {

// Answers the tests gave for the next file dialogs, oldest first (main thread only).
struct DialogAnswers {
    std::deque<Json> save; // a path, or null for a cancelled dialog
    std::deque<Json> open; // a list of paths, or null for a cancelled dialog
};

DialogAnswers& dialog_answers() {
    static DialogAnswers answers;
    return answers;
}

bool is_path_list(const Json& value) {
    if (!value.is_array()) return false;
    for (const Json& item : value)
        if (!item.is_string()) return false;
    return true;
}

// The open dialog answers a list only when the page asked for several files,
// as the real one does.
Json open_answer(const Json& paths, const Json& args) {
    if (paths.is_null()) return nullptr;
    const bool multiple = args.is_object() && args.contains("multiple") &&
                          args["multiple"].is_boolean() && args["multiple"].get<bool>();
    if (multiple) return paths;
    return paths.empty() ? Json(nullptr) : paths.front();
}

// Replaces a file dialog's handler: a queued answer wins, otherwise the real dialog opens.
void answer_from_queue(OpTable& ops, const std::string& name,
                       std::deque<Json> DialogAnswers::*queue,
                       Json (*answer)(const Json& queued, const Json& args)) {
    auto found = ops.find(name);
    OpHandler real = found != ops.end() ? found->second : OpHandler{};
    ops[name] = [name, queue, answer, real = std::move(real)](OpCall&& call) {
        std::deque<Json>& pending = dialog_answers().*queue;
        if (!pending.empty()) {
            Json queued = std::move(pending.front());
            pending.pop_front();
            call.reply(CommandResult::success(answer(queued, call.args)));
        } else if (real) {
            real(std::move(call));
        } else {
            call.reply(CommandResult::failure(name + " is not supported"));
        }
    };
}

} // namespace
#endif

void install_test_ops([[maybe_unused]] OpTable& ops) {
#if VELTO_AUTOMATION
    // Scripts the next file dialogs instead of a user: {save?: path|null,
    // open?: [paths]|null} queues one answer per key given (null: cancelled).
    // Answers the number of answers still queued, {save, open}.
    ops["e2e:answer_dialogs"] = [](OpCall&& call) {
        const Json& args = call.args;
        const bool has_save = args.is_object() && args.contains("save");
        const bool has_open = args.is_object() && args.contains("open");
        if (has_save && !args["save"].is_null() && !args["save"].is_string()) {
            call.reply(CommandResult::failure("e2e:answer_dialogs: save must be a path or null"));
            return;
        }
        if (has_open && !args["open"].is_null() && !is_path_list(args["open"])) {
            call.reply(
                CommandResult::failure("e2e:answer_dialogs: open must be a list of paths or null"));
            return;
        }
        DialogAnswers& answers = dialog_answers();
        if (has_save) answers.save.push_back(args["save"]);
        if (has_open) answers.open.push_back(args["open"]);
        OrderedJson pending;
        pending["save"] = answers.save.size();
        pending["open"] = answers.open.size();
        call.reply(CommandResult::success_record(std::move(pending)));
    };
    answer_from_queue(ops, "dialog:save", &DialogAnswers::save,
                      [](const Json& path, const Json&) { return path; });
    answer_from_queue(ops, "dialog:open", &DialogAnswers::open, open_answer);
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
