#pragma once
// The running shell: one web context, the open windows, the built-in operations
// and the portable core's dispatch context. One per process, used on the main
// thread only (other threads reach it through AppHandle::run_on_main).
#include "app/dispatcher.hpp"
#include "lib/app_context.hpp"
#include "lib/app_handle.hpp"
#include "lib/glib_ptr.hpp"
#include "lib/invoke.hpp"
#include "ops.hpp"
#include "state/service_endpoints.hpp"

#include <cstdint>
#include <gtk/gtk.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <webkit2/webkit2.h>

namespace velto::shell {

struct ShellWindow {
    std::string label;
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    g_object_ptr<WebKitUserContentManager> content; // one per view: it names the caller

    // The last button press on the page; a drag started by the page uses it.
    struct Press {
        bool valid = false;
        guint button = 0;
        gint x_root = 0, y_root = 0;
        guint32 time = 0;
    } last_press;

    std::map<std::int64_t, std::string> listeners; // listener id -> event name
};

struct Shell {
    AppContext app;
    // The commands' addresses, handed to the state at setup (a test build may
    // move them to a service of its own).
    ServiceEndpoints service = compiled_service_endpoints();
    WebKitWebContext* context = nullptr;
    std::string data_dir;
    std::vector<std::unique_ptr<ShellWindow>> windows;
    OpTable ops;
    std::vector<std::string_view> page_scripts; // added to every page, in order
    std::unique_ptr<DispatchContext> dispatch;
    AppHandle handle;
    bool automation = false;
    bool software_rendering = false; // painted without a GPU: no compositing
    std::int64_t next_listener_id = 1;
};

Shell& the_shell();

ShellWindow* find_window(std::string_view label);
ShellWindow* find_window(WebKitWebView* view);

// Ends every web process of the program at once (main thread), for an exit
// or a restart: left to notice their peer has gone, one still busy (a page in
// a long script, a loaded machine painting without a GPU) can take over ten
// seconds, and WebKit then aborts it on purpose, leaving a crash report.
void end_web_processes();

// Whether the caller runs on the GTK main thread.
bool on_main_thread();

} // namespace velto::shell
