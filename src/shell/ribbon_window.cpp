#include "ribbon_window.hpp"

#include "backdrop.hpp"
#include "shell.hpp"
#include "window.hpp"

#include <gdk/gdkx.h>

namespace velto::shell {

namespace {
constexpr int kRibbonHeight = 30;
constexpr int kRibbonCornerRadius = 10;

// Where the window manager honours struts, the strip is a dock that reserves
// its band at the top of the screen, so maximised windows stay below it.
// Elsewhere (Wayland, no window manager, one without struts) it is a plain
// window kept above the others.
void reserve_band(GtkWindow* window, GdkMonitor* monitor, const GdkRectangle& area) {
    GdkDisplay* display = gdk_monitor_get_display(monitor);
    if (!GDK_IS_X11_DISPLAY(display)) return;
    GdkScreen* screen = gtk_window_get_screen(window);
    if (!gdk_x11_screen_supports_net_wm_hint(
            screen, gdk_atom_intern_static_string("_NET_WM_STRUT_PARTIAL")))
        return;
    gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DOCK);
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
    if (!gdk_window) return;
    // Struts count device pixels from the edge of the whole screen.
    const long scale = gdk_monitor_get_scale_factor(monitor);
    long strut[12] = {};
    strut[2] = (area.y + kRibbonHeight) * scale;                     // top
    strut[8] = area.x * scale;                                       // top_start_x
    strut[9] = (static_cast<long>(area.x) + area.width) * scale - 1; // top_end_x
    gdk_property_change(gdk_window, gdk_atom_intern_static_string("_NET_WM_STRUT_PARTIAL"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(strut), 12);
    // The older four-value form, for window managers that know only that one.
    gdk_property_change(gdk_window, gdk_atom_intern_static_string("_NET_WM_STRUT"),
                        gdk_atom_intern_static_string("CARDINAL"), 32, GDK_PROP_MODE_REPLACE,
                        reinterpret_cast<const guchar*>(strut), 4);
}

} // namespace

CommandResult open_ribbon_window_now() {
    if (ShellWindow* ribbon = find_window("ribbon")) {
        // A strip still waiting for its first render shows itself then; a
        // minimised one stays where the user put it.
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(ribbon->window));
        const bool minimised =
            gdk_window && (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED);
        if (gtk_widget_get_visible(GTK_WIDGET(ribbon->window)) && !minimised)
            gtk_window_present(ribbon->window);
        return CommandResult::success(nullptr);
    }
    ShellWindow* main = find_window("main");
    if (!main) return CommandResult::failure("NO_MAIN_WINDOW");

    // X11 often has no monitor marked primary; the first one stands in then.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(main->window));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor) return CommandResult::failure("NO_MONITOR");

    GdkRectangle area; // logical pixels already
    gdk_monitor_get_workarea(monitor, &area);
    WindowSpec spec;
    spec.label = "ribbon";
    spec.page = "index.html#ribbon";
    spec.title = "Velto Panel — Üst Panel";
    spec.resizable = false;
    spec.decorated = false;
    spec.transparent = true;
    spec.keep_above = true;
    spec.placement = WindowPlacement{area.x, area.y, area.width, kRibbonHeight};
    auto created = create_window(spec);
    if (!created) return CommandResult::failure(created.error());
    ShellWindow* ribbon = *created;
    // Realized but not yet mapped: the window manager reads the type and the
    // strut when it maps the window.
    reserve_band(ribbon->window, monitor, area);
    apply_backdrop(ribbon->window, kRibbonCornerRadius);
    return CommandResult::success(nullptr);
}

CommandResult close_ribbon_window_now() {
    if (ShellWindow* ribbon = find_window("ribbon")) request_close(*ribbon);
    return CommandResult::success(nullptr);
}

} // namespace velto::shell
