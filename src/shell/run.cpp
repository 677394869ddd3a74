#include "run.hpp"

#include "app_handle.hpp"
#include "app_setup.hpp"
#include "bridge.hpp"
#include "fatal.hpp"
#include "inspector_guard.hpp"
#include "lib/glib_ptr.hpp"
#include "lib/theme_colours.hpp"
#include "page_scripts.hpp"
#include "popup_theme.hpp"
#include "process_control.hpp"
#include "quit.hpp"
#include "render_guard.hpp"
#include "render_mode.hpp"
#include "second_start.hpp"
#include "shell.hpp"
#include "single_instance.hpp"
#include "state/app_data_dir.hpp"
#include "test_service_origin.hpp"
#include "update/install.hpp"
#include "web_context.hpp"
#include "window.hpp"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unistd.h>

namespace velto::shell {

namespace {

g_object_ptr<GdkPixbuf> window_icon(const AppContext& app) {
    const WindowIcon& icon = app.window_icon;
    if (icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) return nullptr;
    const g_bytes_ptr bytes(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
    return g_object_ptr<GdkPixbuf>(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
}

// The first time the loop is ready: the configured window, then the program's
// own setup. Nothing else runs in between, so every page call finds the state.
gboolean on_first_ready(gpointer) {
    Shell& shell = the_shell();
    if (auto created = create_window(shell.app.main_window); !created)
        fatal_stop("Failed to setup app: " + created.error());
    setup_app(shell);
    return G_SOURCE_REMOVE;
}

} // namespace

void run(int argc, char** argv) {
    remember_command_line(argc, argv);
    adopt_children_of_previous_image();
    guard_dmabuf_renderer();
    refuse_remote_inspector(VELTO_AUTOMATION);
    Shell& shell = the_shell();

    shell.app = build_app_context();
#if VELTO_AUTOMATION
    // Test runs side by side each have a service of their own.
    aim_at_test_service(shell);
#endif

    // Resolved once here: the lock file, WebKit's storage and the session
    // file always agree on one folder.
    const auto data = resolve_app_data_dir();
    if (!data) fatal_stop("resolve app data dir: " + data.error());
    const auto cache = resolve_app_cache_dir();
    if (!cache) fatal_stop("resolve app cache dir: " + cache.error());
    const std::string data_dir = data->string();
    const std::string cache_dir = cache->string();
    // The data folder holds the session and the instance lock: one that is
    // not the user's alone could have been made by someone else to hold the
    // lock or plant files, and a file in its place would leave the program
    // without either, so both are refused rather than used. One that cannot
    // be made (a read-only home) only means nothing is kept, as before.
    if (const auto created = create_private_dir(data_dir); !created && !something_at(data_dir))
        std::fprintf(stderr, "velto: create app data dir: %s\n", created.error().c_str());
    else if (const auto checked = check_private_dir(data_dir); !checked)
        refuse_start("check app data dir: " + checked.error());
    else if (const auto restricted = restrict_to_owner(data_dir); !restricted)
        std::fprintf(stderr, "velto: restrict app data dir: %s\n", restricted.error().c_str());
    // WebKit would make its cache folder open to all; it is made first here,
    // and one made before is closed to others.
    if (const auto created = create_private_dir(cache_dir); !created)
        std::fprintf(stderr, "velto: create app cache dir: %s\n", created.error().c_str());
    else if (const auto restricted = restrict_to_owner(cache_dir); !restricted)
        std::fprintf(stderr, "velto: restrict app cache dir: %s\n", restricted.error().c_str());
    shell.data_dir = data_dir;
    if (!acquire_instance_lock(data_dir)) {
        // Started again from the menu, say, while it sits closed to the tray:
        // the running copy shows its window. Said here only when it could not.
        if (!ask_running_copy_to_show(data_dir))
            std::printf("%s is already running.\n", std::string(shell.app.product.name).c_str());
        std::exit(0);
    }
    // An update download that the program's end cut short leaves its file
    // beside the program (a download running in another instance holds its
    // own locked, and it stays).
    update::remove_abandoned_staged_files(executable_path());

    // The shell itself: GTK, its services, the web context, the event loop.
    // The application id names the program to the desktop: the Wayland app id
    // and both halves of WM_CLASS match the menu entry com.velto.panel.desktop.
    const std::string app_id(shell.app.product.identifier);
    g_set_prgname(app_id.c_str());
    if (!gtk_init_check(nullptr, nullptr))
        fatal_stop("error while building the application: cannot open the display");
    gdk_set_program_class(app_id.c_str());
    g_set_application_name(std::string(shell.app.product.name).c_str());
    install_opener_ops(shell.ops);
    install_dialog_ops(shell.ops);
    install_notification_ops(shell.ops);
    install_updater_ops(shell.ops);
    install_process_ops(shell.ops);
    install_app_ops(shell.ops);
    install_event_ops(shell.ops);
    install_window_ops(shell.ops);
    install_test_ops(shell.ops);
    // Every page gets these, in this order: the bridge's own first.
    shell.page_scripts = {page_scripts::ipc, page_scripts::opener, page_scripts::dialogs,
                          page_scripts::notifications, page_scripts::drag_regions};
    shell.handle = make_app_handle();
    shell.dispatch =
        std::make_unique<DispatchContext>(DispatchContext{nullptr, task_executor(), shell.handle});
    shell.automation = VELTO_AUTOMATION;
    shell.software_rendering = renders_without_gpu();
#if VELTO_AUTOMATION
    // The tests compare both ways of painting on one machine.
    if (const char* forced = std::getenv("VELTO_E2E_RENDERING"))
        shell.software_rendering = std::string_view(forced) == "software";
#endif
    if (shell.software_rendering) shell.page_scripts.push_back(page_scripts::software_rendering);
    shell.context = create_web_context(data_dir, cache_dir, shell.automation);
    // Installed, the windows name the themed icon (every installed size, the
    // one the menu shows); run from the build folder, they carry the built-in one.
    const bool themed_icon = gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), app_id.c_str());
    if (themed_icon) gtk_window_set_default_icon_name(app_id.c_str());
    const g_object_ptr<GdkPixbuf> icon = window_icon(shell.app);
    if (icon && !themed_icon) gtk_window_set_default_icon(icon.get());
    install_status_icon(icon.get());
    install_quit_signals();
    theme_popups(theme_colours().front().bg); // the default theme's, until a page names its own
    if (!listen_for_second_starts(data_dir, [](const std::string& startup_id) {
            if (ShellWindow* main = find_window("main")) bring_to_front(*main, startup_id);
        }))
        std::fprintf(stderr, "velto: a second start cannot reach this one: it will only say so\n");

    g_idle_add_full(G_PRIORITY_HIGH, on_first_ready, nullptr, nullptr);
    gtk_main();

    // No clean-up of our own at exit beyond ending the web processes.
    end_web_processes();
    std::fflush(nullptr);
    _exit(0);
}

} // namespace velto::shell
