#include "window.hpp"

#include "app_origin.hpp"
#include "app_setup.hpp"
#include "bridge.hpp"
#include "dialogs.hpp"
#include "events.hpp"
#include "navigation_policy.hpp"
#include "quit.hpp"
#include "window_controls.hpp"
#include "window_visibility.hpp"

#include <algorithm>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace velto::shell {

namespace {

// A new window stays off screen until its page has rendered its first screen
// (window:page_ready), so it never shows blank; a page that never says so
// still gets its window after this long.
constexpr guint kFirstRenderWaitMs = 3000;
constexpr const char* kFirstShowKey = "velto-first-show";

struct FirstShow {
    guint timeout = 0;
};

// Ends the wait without showing the window.
void forget_first_show(GtkWindow* window) {
    g_object_set_data(G_OBJECT(window), kFirstShowKey, nullptr);
}

void show_first_time(GtkWindow* window) {
    if (!g_object_get_data(G_OBJECT(window), kFirstShowKey)) return;
    forget_first_show(window);
    gtk_widget_show(GTK_WIDGET(window));
}

gboolean on_first_render_timeout(gpointer window) {
    if (auto* pending = static_cast<FirstShow*>(g_object_get_data(G_OBJECT(window), kFirstShowKey)))
        pending->timeout = 0; // returning G_SOURCE_REMOVE ends it
    show_first_time(GTK_WINDOW(window));
    return G_SOURCE_REMOVE;
}

void wait_for_first_render(GtkWindow* window) {
    auto* pending = new FirstShow;
    pending->timeout = g_timeout_add(kFirstRenderWaitMs, on_first_render_timeout, window);
    g_object_set_data_full(G_OBJECT(window), kFirstShowKey, pending, [](gpointer data) {
        auto* first = static_cast<FirstShow*>(data);
        if (first->timeout) g_source_remove(first->timeout);
        delete first;
    });
}

WebKitSettings* shared_settings() {
    static WebKitSettings* settings = [] {
        WebKitSettings* made = webkit_settings_new_with_settings(
            "javascript-can-open-windows-automatically", FALSE, "enable-developer-extras",
            VELTO_AUTOMATION ? TRUE : FALSE, "enable-back-forward-navigation-gestures", FALSE,
            nullptr);
        // Without a GPU, compositing means software GL for every frame.
        if (the_shell().software_rendering)
            webkit_settings_set_hardware_acceleration_policy(
                made, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        return made;
    }();
    return settings;
}

// Every view after the first shares its web process: one process, less memory.
WebKitWebView* new_view(WebKitUserContentManager* content) {
    Shell& shell = the_shell();
    const gboolean automated = shell.automation ? TRUE : FALSE;
    WebKitWebView* related = shell.windows.empty() ? nullptr : shell.windows.front()->view;
    // A related view takes the context and the automation flag from the first.
    GObject* view =
        related
            ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                    "user-content-manager", content, "settings", shared_settings(),
                                    nullptr))
            : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context,
                                    "user-content-manager", content, "settings", shared_settings(),
                                    "is-controlled-by-automation", automated, nullptr));
    return WEBKIT_WEB_VIEW(view);
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer view) {
    ShellWindow* window = find_window(static_cast<WebKitWebView*>(view));
    if (!window) return FALSE;
    forget_first_show(window->window); // closed or hidden: its page must not show it again
    return hide_instead_of_close(*window) ? TRUE : FALSE;
}

// window.close() from the page or a driver's close request.
void on_view_close(WebKitWebView* view, gpointer) {
    if (ShellWindow* window = find_window(view)) request_close(*window);
}

void on_destroy(GtkWidget* widget, gpointer view) {
    forget_first_show(GTK_WINDOW(widget));
    auto& windows = the_shell().windows;
    auto it = std::find_if(windows.begin(), windows.end(), [view](const auto& w) {
        return w->view == static_cast<WebKitWebView*>(view);
    });
    if (it == windows.end()) return;
    std::string label = (*it)->label;
    windows.erase(it);
    emit_to_pages("window://destroyed", Json{{"label", label}});
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer view) {
    if (ShellWindow* window = find_window(static_cast<WebKitWebView*>(view))) {
        window->last_press = {true, event->button, static_cast<gint>(event->x_root),
                              static_cast<gint>(event->y_root), event->time};
    }
    return FALSE; // the page sees every press
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    if (ShellWindow* window = find_window(view)) {
        forget_listeners(*window);
        // A new document places the window buttons afresh (the frame asks for
        // the strip's centre while it shows one).
        place_window_controls(window->window, std::nullopt);
    }
}

} // namespace

Result<ShellWindow*> create_window(const WindowSpec& spec) {
    if (find_window(spec.label))
        return Failure{"a window with the label `" + spec.label + "` already exists"};
    auto window = std::make_unique<ShellWindow>();
    window->label = spec.label;
    window->content.reset(webkit_user_content_manager_new()); // the bridge adds the page scripts
    window->view = new_view(window->content.get());
    window->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    GtkWindow* gtk_window = window->window;

    gtk_window_set_title(gtk_window, spec.title.c_str());
    gtk_window_set_role(gtk_window, spec.label.c_str());
    gtk_window_set_resizable(gtk_window, spec.resizable);
    gtk_window_set_decorated(gtk_window, spec.decorated);
    gtk_window_set_keep_above(gtk_window, spec.keep_above);
    if (spec.placement) {
        gtk_widget_set_size_request(GTK_WIDGET(gtk_window), spec.placement->width,
                                    spec.placement->height);
        gtk_window_move(gtk_window, spec.placement->x, spec.placement->y);
    } else {
        gtk_window_set_default_size(gtk_window, spec.width, spec.height);
        // On the page, not the window: the window's own frame (a client-side
        // border without a compositor) must not eat into the page's minimum.
        if (spec.min_width > 0 || spec.min_height > 0)
            gtk_widget_set_size_request(GTK_WIDGET(window->view), spec.min_width, spec.min_height);
    }
    if (spec.transparent) {
        GdkVisual* visual =
            gdk_screen_get_rgba_visual(gtk_widget_get_screen(GTK_WIDGET(gtk_window)));
        if (visual) gtk_widget_set_visual(GTK_WIDGET(gtk_window), visual);
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(window->view, &clear);
    }

    GtkWidget* content = GTK_WIDGET(window->view);
    if (spec.overlay_title_bar) content = wrap_with_window_controls(gtk_window, content);
    gtk_container_add(GTK_CONTAINER(gtk_window), content);
    add_quit_shortcut(gtk_window);

    g_signal_connect(gtk_window, "delete-event", G_CALLBACK(on_delete_event), window->view);
    g_signal_connect(gtk_window, "destroy", G_CALLBACK(on_destroy), window->view);
    g_signal_connect(window->view, "close", G_CALLBACK(on_view_close), nullptr);
    g_signal_connect(window->view, "button-press-event", G_CALLBACK(on_button_press), window->view);
    g_signal_connect(window->view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    install_visibility_events(gtk_window, spec.label.c_str());
    install_navigation_policy(window->view);
    install_file_chooser(window->view);
    install_bridge(*window);

    ShellWindow* created = window.get();
    the_shell().windows.push_back(std::move(window));
    webkit_web_view_load_uri(created->view, page_uri(spec.page).c_str());
    // The content now, the window once its page has rendered. Realized
    // (sized, with its X window) already, so the page lays out at its real size.
    gtk_widget_show_all(content);
    gtk_widget_realize(GTK_WIDGET(gtk_window));
    wait_for_first_render(gtk_window);
    return created;
}

void page_rendered(ShellWindow& window) {
    show_first_time(window.window);
}

void bring_to_front(ShellWindow& window, const std::string& startup_id) {
    GtkWindow* gtk_window = window.window;
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(gtk_window));
    // As a desktop application does when its running copy is started again:
    // the id carries the time of the user's click, which focus-stealing
    // prevention weighs, and names the launch whose busy pointer ends.
    if (!startup_id.empty()) {
#ifdef GDK_WINDOWING_X11
        if (GDK_IS_X11_DISPLAY(display))
            gdk_x11_display_set_startup_notification_id(display, startup_id.c_str());
#endif
#ifdef GDK_WINDOWING_WAYLAND
        if (GDK_IS_WAYLAND_DISPLAY(display))
            gdk_wayland_display_set_startup_notification_id(display, startup_id.c_str());
#endif
    }
    if (!g_object_get_data(G_OBJECT(gtk_window), kFirstShowKey)) {
        gtk_window_deiconify(gtk_window);
        gtk_window_present(gtk_window);
    }
    gdk_notify_startup_complete();
}

void request_close(ShellWindow& window) {
    forget_first_show(window.window);
    if (!hide_instead_of_close(window)) gtk_widget_destroy(GTK_WIDGET(window.window));
}

} // namespace velto::shell
