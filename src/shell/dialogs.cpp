// File and message dialogs. Every dialog is modal to the calling window and
// answers asynchronously; the page's alert/confirm use the message dialogs.
#include "lib/config.hpp"
#include "lib/text_clip.hpp"
#include "ops.hpp"
#include "page_scripts.hpp"
#include "shell.hpp"

#include <filesystem>

namespace velto::shell {

namespace {

// Laying out a label takes time that grows faster than its text (256 KB held
// every window for half a minute), and a page may pass any amount: a dialog
// shows this much at most.
constexpr std::size_t kMaxMessageBytes = 2000;
// More lines than this would push the buttons below a small screen's edge.
constexpr std::size_t kMaxMessageLines = 25;
constexpr std::size_t kMaxTitleBytes = 200;

GtkWindow* parent_of(const OpCall& call) {
    ShellWindow* window = find_window(call.label);
    return window ? window->window : nullptr;
}

std::string title_of(const OpCall& call) {
    std::string title = string_arg(call.args, "title");
    return title.empty() ? std::string(PRODUCT_NAME) : clip_utf8(title, kMaxTitleBytes);
}

bool bool_arg(const Json& args, const char* key) {
    return args.is_object() && args.contains(key) && args[key].is_boolean() &&
           args[key].get<bool>();
}

void show_message_dialog(OpCall&& call, GtkMessageType type, GtkButtonsType buttons,
                         bool answer_with_choice) {
    const std::string message =
        clip_for_display(string_arg(call.args, "message"), kMaxMessageBytes, kMaxMessageLines);
    GtkWidget* dialog = gtk_message_dialog_new(parent_of(call), GTK_DIALOG_MODAL, type, buttons,
                                               "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title_of(call).c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    struct Pending {
        ReplyFn reply;
        bool answer_with_choice;
    };
    auto* pending = new Pending{std::move(call.reply), answer_with_choice};
    g_signal_connect(dialog, "response",
                     G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                         auto* p = static_cast<Pending*>(data);
                         Json answer = nullptr;
                         if (p->answer_with_choice)
                             answer = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES;
                         p->reply(CommandResult::success(std::move(answer)));
                         delete p;
                         gtk_widget_destroy(GTK_WIDGET(self));
                     }),
                     pending);
    gtk_widget_show(dialog);
}

void show_file_chooser(OpCall&& call, bool save) {
    const bool directory = bool_arg(call.args, "directory");
    const bool multiple = !save && bool_arg(call.args, "multiple");
    GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                  : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                              : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title_of(call).c_str(), parent_of(call), action, save ? "Kaydet" : "Aç", "İptal");
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(files, multiple);
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
        std::filesystem::path suggested = string_arg(call.args, "defaultPath");
        if (!suggested.empty()) {
            if (suggested.has_parent_path() &&
                std::filesystem::is_directory(suggested.parent_path()))
                gtk_file_chooser_set_current_folder(files, suggested.parent_path().c_str());
            if (suggested.has_filename())
                gtk_file_chooser_set_current_name(files, suggested.filename().c_str());
        }
    }
    struct Pending {
        ReplyFn reply;
        bool multiple;
    };
    auto* pending = new Pending{std::move(call.reply), multiple};
    g_signal_connect(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
            auto* p = static_cast<Pending*>(data);
            Json answer = nullptr;
            if (response == GTK_RESPONSE_ACCEPT) {
                Json paths = Json::array();
                GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(self));
                for (GSList* item = chosen; item; item = item->next) {
                    paths.push_back(static_cast<char*>(item->data));
                    g_free(item->data);
                }
                g_slist_free(chosen);
                if (p->multiple)
                    answer = std::move(paths);
                else if (!paths.empty())
                    answer = paths.front();
            }
            p->reply(CommandResult::success(std::move(answer)));
            delete p;
            g_object_unref(self);
        }),
        pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void install(OpTable& ops) {
    ops["dialog:message"] = [](OpCall&& call) {
        show_message_dialog(std::move(call), GTK_MESSAGE_INFO, GTK_BUTTONS_OK, false);
    };
    ops["dialog:confirm"] = [](OpCall&& call) {
        show_message_dialog(std::move(call), GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, true);
    };
    ops["dialog:open"] = [](OpCall&& call) { show_file_chooser(std::move(call), false); };
    ops["dialog:save"] = [](OpCall&& call) { show_file_chooser(std::move(call), true); };
}

} // namespace

ShellPlugin dialogs_plugin() {
    return {"dialog", page_scripts::dialogs, install};
}

} // namespace velto::shell
