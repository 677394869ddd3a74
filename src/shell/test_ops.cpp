// Operations for the end-to-end tests only: they exist in velto-panel-e2e and
// are absent (refused by the permission table) in the shipped program.
#include "dialogs.hpp"
#include "lib/glib_ptr.hpp"
#include "lib/task_executor.hpp"
#include "ops.hpp"
#include "shell.hpp"
#include "window.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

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

// Commands whose next call a test holds back, and for how long (main thread only).
std::map<std::string, unsigned, std::less<>>& invoke_holds() {
    static std::map<std::string, unsigned, std::less<>> holds;
    return holds;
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
            Json chosen = answer(queued, call.args);
            // As a user's answer would, it lets a later save dialog start there.
            const bool directory = call.args.is_object() && call.args.contains("directory") &&
                                   call.args["directory"].is_boolean() &&
                                   call.args["directory"].get<bool>();
            remember_chosen(chosen, directory);
            call.reply(CommandResult::success(std::move(chosen)));
        } else if (real) {
            real(std::move(call));
        } else {
            call.reply(CommandResult::failure(name + " is not supported"));
        }
    };
}

// The program's open dialogs (GTK's, including the one behind a native file
// chooser), as a person would see them.
std::vector<GtkDialog*> open_dialogs() {
    std::vector<GtkDialog*> dialogs;
    const g_list_ptr windows(gtk_window_list_toplevels());
    for (GList* item = windows.get(); item; item = item->next)
        if (GTK_IS_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
            dialogs.push_back(GTK_DIALOG(item->data));
    return dialogs;
}

OrderedJson describe_dialog(GtkDialog* dialog) {
    OrderedJson description;
    const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
    description["title"] = title ? title : "";
    Json buttons = Json::array();
    for (int response = GTK_RESPONSE_NONE; response >= GTK_RESPONSE_HELP; --response) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
        if (button && GTK_IS_BUTTON(button) && gtk_widget_get_visible(button)) {
            const char* label = gtk_button_get_label(GTK_BUTTON(button));
            buttons.push_back(label ? label : "");
        }
    }
    std::sort(buttons.begin(), buttons.end());
    description["buttons"] = buttons;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(dialog), &width, &height);
    description["width"] = width;
    description["height"] = height;
    // A message dialog's text as laid out, and how many of its characters
    // draw as a missing-character box.
    if (GTK_IS_MESSAGE_DIALOG(dialog)) {
        std::string text;
        int unknown_glyphs = 0;
        const g_list_ptr parts(gtk_container_get_children(
            GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)))));
        for (GList* part = parts.get(); part; part = part->next) {
            if (!GTK_IS_LABEL(part->data) || !gtk_widget_get_visible(GTK_WIDGET(part->data)))
                continue;
            text += gtk_label_get_text(GTK_LABEL(part->data));
            unknown_glyphs +=
                pango_layout_get_unknown_glyphs_count(gtk_label_get_layout(GTK_LABEL(part->data)));
        }
        description["message"] = text;
        description["unknownGlyphs"] = unknown_glyphs;
    }
    if (GTK_IS_FILE_CHOOSER(dialog)) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        const g_string_ptr folder(gtk_file_chooser_get_current_folder(chooser));
        description["folder"] = folder ? folder.get() : "";
        if (gtk_file_chooser_get_action(chooser) == GTK_FILE_CHOOSER_ACTION_SAVE) {
            const g_string_ptr name(gtk_file_chooser_get_current_name(chooser));
            description["name"] = name ? name.get() : "";
        }
    }
    return description;
}

} // namespace
#endif

unsigned take_invoke_hold_ms([[maybe_unused]] std::string_view command) {
#if VELTO_AUTOMATION
    auto& holds = invoke_holds();
    auto found = holds.find(command);
    if (found == holds.end()) return 0;
    const unsigned ms = found->second;
    holds.erase(found);
    return ms;
#else
    return 0;
#endif
}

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
        WindowSpec spec;
        spec.label = label;
        spec.page = "index.html";
        spec.title = "Velto Panel (" + label + ")";
        if (auto created = create_window(spec); !created) {
            call.reply(CommandResult::failure(created.error()));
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
    // The open dialogs: [{title, buttons (labels, sorted), width, height,
    // folder? and name? of a file chooser}].
    ops["e2e:dialogs"] = [](OpCall&& call) {
        OrderedJson list = OrderedJson::array();
        for (GtkDialog* dialog : open_dialogs())
            list.push_back(describe_dialog(dialog));
        call.reply(CommandResult::success_record(std::move(list)));
    };
    // The chooser a page's <input type=file> gets (WebKit leaves a page under
    // WebDriver no file chooser of its own): {multiple?}; answers the paths chosen.
    ops["e2e:page_file_chooser"] = [](OpCall&& call) {
        const bool multiple = call.args.is_object() && call.args.contains("multiple") &&
                              call.args["multiple"].is_boolean() &&
                              call.args["multiple"].get<bool>();
        ShellWindow* window = find_window(call.label);
        choose_files_for_page(
            window ? window->window : nullptr, multiple, nullptr,
            [reply = std::move(call.reply)](const std::vector<std::string>& paths) {
                reply(CommandResult::success(Json(paths)));
            });
    };
    // An operation that fails by throwing, as a bug would.
    ops["e2e:throw"] = [](OpCall&&) { throw std::runtime_error("thrown on purpose"); };
    // Holds the next call of a program command for {command, ms} before it
    // runs, so a test can see what the page shows while it waits (the boot
    // splash waits for "has_session", which answers at once otherwise).
    ops["e2e:hold_next_invoke"] = [](OpCall&& call) {
        const std::string command = string_arg(call.args, "command");
        const Json& ms =
            call.args.is_object() && call.args.contains("ms") ? call.args["ms"] : Json();
        if (command.empty() || !ms.is_number_unsigned() || ms.get<unsigned>() > 60000) {
            call.reply(
                CommandResult::failure("e2e:hold_next_invoke needs a command and 0..60000 ms"));
            return;
        }
        invoke_holds()[command] = ms.get<unsigned>();
        call.reply(CommandResult::success(nullptr));
    };
    // Whether a window is shown on screen.
    ops["e2e:window_visible"] = [](OpCall&& call) {
        ShellWindow* window = find_window(string_arg(call.args, "label"));
        call.reply(
            CommandResult::success(window && gtk_widget_get_visible(GTK_WIDGET(window->window))));
    };
#endif
}

} // namespace velto::shell
