// File and message dialogs. Every dialog is modal to the calling window and
// answers asynchronously; the page's alert/confirm use the message dialogs.
// Every title and button is the program's own text: GTK's stock labels would
// follow the system's language, not the program's.
#include "dialogs.hpp"

#include "breakable_text.hpp"
#include "lib/config.hpp"
#include "lib/glib_ptr.hpp"
#include "lib/text_clip.hpp"
#include "ops.hpp"
#include "shell.hpp"

#include <filesystem>
#include <set>
#include <vector>

namespace velto::shell {

namespace {

// Laying out a label takes time that grows faster than its text (256 KB held
// every window for half a minute), and a page may pass any amount: a dialog
// shows this much at most.
constexpr std::size_t kMaxMessageBytes = 2000;
// More lines than this would push the buttons below a small screen's edge.
constexpr std::size_t kMaxMessageLines = 25;
constexpr std::size_t kMaxTitleBytes = 200;
// Longer is no path the system could open; nothing is looked up for it.
constexpr std::size_t kMaxPathBytes = 4096;

constexpr const char* kOk = "Tamam";
constexpr const char* kCancel = "Vazgeç";
constexpr const char* kOpen = "Aç";
constexpr const char* kSave = "Kaydet";
constexpr const char* kChooseFile = "Dosya Seç";
constexpr const char* kChooseFolder = "Klasör Seç";

namespace fs = std::filesystem;

// Folders the user picked in a file dialog during this run (main thread only).
std::set<std::string>& chosen_folders() {
    static std::set<std::string> folders;
    return folders;
}

void remember_folder(const fs::path& folder) {
    if (folder.is_absolute()) chosen_folders().insert(folder.lexically_normal().string());
}

bool was_chosen(const fs::path& folder) {
    std::error_code error;
    return chosen_folders().contains(folder.string()) && fs::is_directory(folder, error);
}

// The user's download folder (XDG), or its usual place, or home.
std::string downloads_folder() {
    std::error_code error;
    const char* xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (xdg && fs::is_directory(xdg, error)) return xdg;
    const fs::path home = g_get_home_dir();
    if (fs::is_directory(home / "Downloads", error)) return home / "Downloads";
    return home;
}

struct SaveStart {
    std::string folder;
    std::string name;
};

// Where a save dialog starts and the name it suggests. The suggestion may
// carry a name from the service (an attachment's), so it never picks the
// folder: only a folder the user chose before in a dialog is taken from it,
// and its name is reduced to a plain file name.
SaveStart save_start(const std::string& suggested) {
    SaveStart start{downloads_folder(), plain_file_name(suggested)};
    if (suggested.size() > kMaxPathBytes || !suggested.starts_with('/')) return start;
    const fs::path path = fs::path(suggested).lexically_normal();
    if (path.has_filename() && was_chosen(path)) return {path.string(), ""};
    if (was_chosen(path.parent_path())) start.folder = path.parent_path().string();
    return start;
}

GtkWindow* parent_of(const OpCall& call) {
    ShellWindow* window = find_window(call.label);
    return window ? window->window : nullptr;
}

std::string title_of(const OpCall& call, std::string_view fallback = PRODUCT_NAME) {
    std::string title = string_arg(call.args, "title");
    // Cut first: the cleaning then reads no more than a title's worth.
    return title.empty() ? std::string(fallback) : title_text(clip_utf8(title, kMaxTitleBytes));
}

bool bool_arg(const Json& args, const char* key) {
    return args.is_object() && args.contains(key) && args[key].is_boolean() &&
           args[key].get<bool>();
}

void show_message_dialog(OpCall&& call, GtkMessageType type, GtkButtonsType buttons,
                         bool answer_with_choice) {
    const std::string message = breakable_text(clip_for_display(
        display_text(string_arg(call.args, "message")), kMaxMessageBytes, kMaxMessageLines));
    GtkWidget* dialog = gtk_message_dialog_new(parent_of(call), GTK_DIALOG_MODAL, type,
                                               GTK_BUTTONS_NONE, "%s", message.c_str());
    if (buttons == GTK_BUTTONS_OK_CANCEL)
        gtk_dialog_add_button(GTK_DIALOG(dialog), kCancel, GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), kOk, GTK_RESPONSE_OK);
    // A word longer than a line breaks between letters instead of widening
    // the dialog past the screen, and the lines it wraps into count too.
    const g_list_ptr parts(gtk_container_get_children(
        GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)))));
    for (GList* part = parts.get(); part; part = part->next) {
        if (!GTK_IS_LABEL(part->data)) continue;
        GtkLabel* label = GTK_LABEL(part->data);
        gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
        gtk_label_set_ellipsize(label, PANGO_ELLIPSIZE_END);
        gtk_label_set_lines(label, static_cast<gint>(kMaxMessageLines));
    }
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
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title_of(call, save        ? kSave
                                                   : directory ? kChooseFolder
                                                               : kChooseFile)
                                        .c_str(),
                                    parent_of(call), action, save ? kSave : kOpen, kCancel);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(files, multiple);
    if (save) {
        gtk_file_chooser_set_do_overwrite_confirmation(files, TRUE);
        const SaveStart start = save_start(string_arg(call.args, "defaultPath"));
        gtk_file_chooser_set_current_folder(files, start.folder.c_str());
        if (!start.name.empty()) gtk_file_chooser_set_current_name(files, start.name.c_str());
    }
    struct Pending {
        ReplyFn reply;
        bool multiple;
        bool directory;
    };
    auto* pending = new Pending{std::move(call.reply), multiple, directory};
    g_signal_connect(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
            const g_object_ptr<GtkNativeDialog> owned(self); // the reference made with it
            auto* p = static_cast<Pending*>(data);
            Json answer = nullptr;
            if (response == GTK_RESPONSE_ACCEPT) {
                Json paths = Json::array();
                GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(self));
                for (GSList* item = chosen; item; item = item->next)
                    paths.push_back(static_cast<const char*>(item->data));
                g_slist_free_full(chosen, g_free);
                if (p->multiple)
                    answer = std::move(paths);
                else if (!paths.empty())
                    answer = paths.front();
            }
            remember_chosen(answer, p->directory);
            p->reply(CommandResult::success(std::move(answer)));
            delete p;
        }),
        pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Answers the page's <input type=file> (WebKit's own chooser would speak the
// system's language).
gboolean on_run_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
    choose_files_for_page(
        parent, webkit_file_chooser_request_get_select_multiple(request),
        webkit_file_chooser_request_get_mime_types_filter(request),
        [request = share_object(request)](const std::vector<std::string>& chosen) {
            if (chosen.empty()) {
                webkit_file_chooser_request_cancel(request.get());
            } else {
                std::vector<const gchar*> paths;
                paths.reserve(chosen.size() + 1);
                for (const std::string& path : chosen)
                    paths.push_back(path.c_str());
                paths.push_back(nullptr);
                webkit_file_chooser_request_select_files(request.get(), paths.data());
            }
        });
    return TRUE;
}

} // namespace

void install_dialog_ops(OpTable& ops) {
    ops["dialog:message"] = [](OpCall&& call) {
        show_message_dialog(std::move(call), GTK_MESSAGE_INFO, GTK_BUTTONS_OK, false);
    };
    ops["dialog:confirm"] = [](OpCall&& call) {
        show_message_dialog(std::move(call), GTK_MESSAGE_QUESTION, GTK_BUTTONS_OK_CANCEL, true);
    };
    ops["dialog:open"] = [](OpCall&& call) { show_file_chooser(std::move(call), false); };
    ops["dialog:save"] = [](OpCall&& call) { show_file_chooser(std::move(call), true); };
}

void choose_files_for_page(GtkWindow* parent, bool multiple, GtkFileFilter* filter,
                           std::function<void(const std::vector<std::string>&)> done) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        kChooseFile, parent, GTK_FILE_CHOOSER_ACTION_OPEN, kOpen, kCancel);
    GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_select_multiple(files, multiple);
    if (filter) gtk_file_chooser_set_filter(files, filter);
    using Done = std::function<void(const std::vector<std::string>&)>;
    g_signal_connect(
        chooser, "response", G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
            const g_object_ptr<GtkNativeDialog> owned(self); // the reference made with it
            auto* finish = static_cast<Done*>(data);
            std::vector<std::string> paths;
            if (response == GTK_RESPONSE_ACCEPT) {
                GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(self));
                for (GSList* item = chosen; item; item = item->next)
                    paths.emplace_back(static_cast<const char*>(item->data));
                g_slist_free_full(chosen, g_free);
            }
            (*finish)(paths);
            delete finish;
        }),
        new Done(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void install_file_chooser(WebKitWebView* view) {
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_run_file_chooser), nullptr);
}

void remember_chosen(const Json& answer, bool directories) {
    const auto remember = [directories](const Json& path) {
        if (!path.is_string()) return;
        const fs::path chosen = path.get<std::string>();
        remember_folder(directories ? chosen : chosen.parent_path());
    };
    if (answer.is_array())
        for (const Json& path : answer)
            remember(path);
    else
        remember(answer);
}

} // namespace velto::shell
