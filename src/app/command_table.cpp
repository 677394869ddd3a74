// The program's commands: name, mode, whether they take the application state,
// and the order in which their argument keys are decoded. Arguments are read
// into locals one statement at a time so the first failing key is the one
// reported.
#include "app/dispatcher.hpp"
#include "commands/commands.hpp"
#include "lib/command_args.hpp"

#include <algorithm>

namespace velto {

namespace {

using M = CommandMode;

// Each runner reads its keys in the listed order, one statement per key, so when several keys
// fail, the first read names the error. `*s` is dereferenced here because every entry whose runner
// uses it sets needs_state, which the dispatcher checks.
CommandResult run_api_get(CommandArgs& a, AppState* s, AppHandle&) {
    auto path = a.text("path");
    return api_get(*s, path);
}
CommandResult run_api_post(CommandArgs& a, AppState* s, AppHandle&) {
    auto path = a.text("path");
    auto body = a.optional_json("body");
    return api_post(*s, path, body);
}
CommandResult run_api_patch(CommandArgs& a, AppState* s, AppHandle&) {
    auto path = a.text("path");
    auto body = a.optional_json("body");
    return api_patch(*s, path, body);
}
CommandResult run_api_delete(CommandArgs& a, AppState* s, AppHandle&) {
    auto path = a.text("path");
    auto body = a.optional_json("body");
    return api_delete(*s, path, body);
}
// has_session takes no keys, so before its body runs its only possible failure is a missing state.
CommandResult run_has_session(CommandArgs&, AppState* s, AppHandle&) {
    return has_session(*s);
}
CommandResult run_set_remember_me(CommandArgs& a, AppState* s, AppHandle&) {
    auto enabled = a.boolean("enabled");
    return set_remember_me(*s, enabled);
}
// A call that lacks both method and token reports method, since method is read first.
CommandResult run_notify_request(CommandArgs& a, AppState* s, AppHandle&) {
    auto method = a.text("method");
    auto path = a.text("path");
    auto token = a.text("token");
    auto body = a.optional_json("body");
    return notify_request(*s, method, path, token, body);
}
// All three download keys are required texts, decoded in the order urlPath, savePath, filename.
CommandResult run_download_start(CommandArgs& a, AppState* s, AppHandle&) {
    auto url_path = a.text("urlPath");
    auto save_path = a.text("savePath");
    auto filename = a.text("filename");
    return download_start(*s, url_path, save_path, filename);
}
// Pause, resume, cancel and dismiss each take only the download's id, and their entries are sync.
CommandResult run_download_pause(CommandArgs& a, AppState* s, AppHandle&) {
    auto id = a.text("id");
    return download_pause(*s, id);
}
CommandResult run_download_resume(CommandArgs& a, AppState* s, AppHandle&) {
    auto id = a.text("id");
    return download_resume(*s, id);
}
CommandResult run_download_cancel(CommandArgs& a, AppState* s, AppHandle&) {
    auto id = a.text("id");
    return download_cancel(*s, id);
}
CommandResult run_download_dismiss(CommandArgs& a, AppState* s, AppHandle&) {
    auto id = a.text("id");
    return download_dismiss(*s, id);
}
CommandResult run_download_list(CommandArgs&, AppState* s, AppHandle&) {
    return download_list(*s);
}
// The list keys surround the text keys: a bad toEveltoAddresses is reported before subject, and a
// bad attachmentPaths only after body decodes.
CommandResult run_mail_send(CommandArgs& a, AppState* s, AppHandle&) {
    auto to = a.texts("toEveltoAddresses");
    auto subject = a.text("subject");
    auto body = a.text("body");
    auto attachments = a.texts("attachmentPaths");
    return mail_send(*s, to, subject, body, attachments);
}
CommandResult run_contact_support(CommandArgs& a, AppState* s, AppHandle&) {
    auto subject = a.text("subject");
    auto body = a.text("body");
    return contact_support(*s, subject, body);
}
CommandResult run_avatar_upload(CommandArgs& a, AppState* s, AppHandle&) {
    auto bytes = a.bytes("bytes");
    return avatar_upload(*s, bytes);
}
CommandResult run_avatar_fetch(CommandArgs& a, AppState* s, AppHandle&) {
    auto path = a.text("path");
    return avatar_fetch(*s, path);
}
CommandResult run_network_probe(CommandArgs&, AppState* s, AppHandle&) {
    return network_probe(*s);
}
// This runner and the three window runners ignore the state pointer, which is null for them. The
// ribbon and restart runners act on the application handle instead.
CommandResult run_system_status(CommandArgs&, AppState*, AppHandle&) {
    return system_status();
}
CommandResult run_open_ribbon_window(CommandArgs&, AppState*, AppHandle& app) {
    return open_ribbon_window(app);
}
CommandResult run_close_ribbon_window(CommandArgs&, AppState*, AppHandle& app) {
    return close_ribbon_window(app);
}
CommandResult run_restart_app(CommandArgs&, AppState*, AppHandle& app) {
    return restart_app(app);
}

// Task entries run on the task executor and reply from a worker thread, while sync entries run and
// reply on the dispatching thread. needs_state must be true for every runner that dereferences its
// state pointer.
constexpr CommandEntry kCommands[] = {
    {"api_get", M::task, true, run_api_get},
    {"api_post", M::task, true, run_api_post},
    {"api_patch", M::task, true, run_api_patch},
    {"api_delete", M::task, true, run_api_delete},
    {"has_session", M::sync, true, run_has_session},
    {"set_remember_me", M::sync, true, run_set_remember_me},
    {"notify_request", M::task, true, run_notify_request},
    {"download_start", M::task, true, run_download_start},
    {"download_pause", M::sync, true, run_download_pause},
    {"download_resume", M::sync, true, run_download_resume},
    {"download_cancel", M::sync, true, run_download_cancel},
    {"download_dismiss", M::sync, true, run_download_dismiss},
    {"download_list", M::sync, true, run_download_list},
    {"mail_send", M::task, true, run_mail_send},
    {"contact_support", M::task, true, run_contact_support},
    {"avatar_upload", M::task, true, run_avatar_upload},
    {"avatar_fetch", M::task, true, run_avatar_fetch},
    {"network_probe", M::task, true, run_network_probe},
    {"system_status", M::task, false, run_system_status},
    {"open_ribbon_window", M::task, false, run_open_ribbon_window},
    {"close_ribbon_window", M::sync, false, run_close_ribbon_window},
    {"restart_app", M::sync, false, run_restart_app},
};

// A name outside the lookup bounds could never be called.
static_assert(std::ranges::all_of(kCommands, [](const CommandEntry& entry) {
    // The table fills the bounds exactly: api_get has 7 bytes, the shortest allowed, and
    // close_ribbon_window has 19, the longest. A longer new name fails this assertion until
    // kLongestCommandName is raised.
    return entry.name.size() >= kShortestCommandName && entry.name.size() <= kLongestCommandName;
}));

} // namespace

// The span views a static array, so entry pointers taken from it stay valid for any detached task.
std::span<const CommandEntry> builtin_commands() {
    return kCommands;
}

} // namespace velto
