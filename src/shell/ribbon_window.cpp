#include "ribbon_window.hpp"

#include "backdrop.hpp"
#include "shell.hpp"
#include "window.hpp"

namespace velto::shell {

namespace {
constexpr int kRibbonHeight = 30;
constexpr int kRibbonCornerRadius = 10;
} // namespace

CommandResult open_ribbon_window_now() {
    if (ShellWindow* ribbon = find_window("ribbon")) {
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
    spec.placement = GdkRectangle{area.x, area.y, area.width, kRibbonHeight};
    std::string error;
    ShellWindow* ribbon = create_window(spec, &error);
    if (!ribbon) return CommandResult::failure(error);
    apply_backdrop(ribbon->window, kRibbonCornerRadius);
    return CommandResult::success(nullptr);
}

CommandResult close_ribbon_window_now() {
    if (ShellWindow* ribbon = find_window("ribbon")) request_close(*ribbon);
    return CommandResult::success(nullptr);
}

} // namespace velto::shell
