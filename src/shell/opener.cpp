/*
 * A URL is checked against the opener scope of the app's permission set, or of
 * granted_permissions() when the app has none. It is then launched asynchronously with the
 * desktop's default handler. The reply travels to on_launched on the heap and is answered there
 * exactly once.
 */
#include "opener.hpp"

#include "lib/glib_ptr.hpp"
#include "lib/permissions.hpp"
#include "ops.hpp"
#include "shell.hpp"

#include <gio/gio.h>

namespace velto::shell {

namespace {

void on_launched(GObject*, GAsyncResult* result, gpointer data) {
    auto* reply = static_cast<ReplyFn*>(data);
    g_error_ptr error;
    if (g_app_info_launch_default_for_uri_finish(result, error.out()))
        (*reply)(CommandResult::success(nullptr));
    else
        (*reply)(CommandResult::failure(error.message_or("could not open the address")));
    // The reply is deleted after its single answer, on both paths.
    delete reply;
}

} // namespace

void install_opener_ops(OpTable& ops) {
    ops["opener:open_url"] = [](OpCall&& call) {
        open_url(string_arg(call.args, "url"), std::move(call.reply));
    };
}

void open_url(const std::string& url, ReplyFn reply) {
    const Shell& shell = the_shell();
    const PermissionSet& granted =
        shell.app.permissions ? *shell.app.permissions : granted_permissions();
    if (url.empty() || !url_in_opener_scope(granted, url)) {
        reply(CommandResult::failure("Not allowed to open url " + url));
        return;
    }
    // GIO hands the address to the desktop's default handler; no shell command.
    const g_object_ptr<GdkAppLaunchContext> launch(
        gdk_display_get_app_launch_context(gdk_display_get_default()));
    // The reply moves to the heap because the callback receives only a raw pointer; from here on,
    // on_launched owns it.
    g_app_info_launch_default_for_uri_async(url.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()),
                                            nullptr, on_launched, new ReplyFn(std::move(reply)));
}

} // namespace velto::shell
