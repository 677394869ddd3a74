// Window queries, the drag-region operations, the backdrop's colour, the
// window buttons' place and the first-render signal. Pages may not change windows otherwise (the
// permission table refuses those operations).
#include "backdrop.hpp"
#include "ops.hpp"
#include "page_scripts.hpp"
#include "popup_theme.hpp"
#include "shell.hpp"
#include "window.hpp"
#include "window_controls.hpp"

#include <cmath>
#include <optional>

namespace velto::shell {
namespace {

bool button_held(ShellWindow& window, guint button) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window.window));
    if (!surface || button < 1 || button > 5) return false;
    GdkDevice* pointer =
        gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    GdkModifierType state{};
    gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &state);
    return (state & (GDK_BUTTON1_MASK << (button - 1))) != 0;
}

} // namespace

void install_window_ops(OpTable& ops) {
    ops["window:list"] = [](OpCall&& call) {
        Json windows = Json::array();
        for (const auto& window : the_shell().windows)
            windows.push_back({{"label", window->label}});
        call.reply(CommandResult::success(std::move(windows)));
    };
    // The page's mousedown reaches us after the fact: the drag starts from the
    // press GTK saw on the web view, and only while its button is still down. A
    // busy page can ask after the release, and a move begun then would hang on
    // the pointer until the next click.
    ops["window:start_dragging"] = [](OpCall&& call) {
        ShellWindow* window = find_window(call.label);
        if (!window || !window->last_press.valid) {
            call.reply(CommandResult::failure("no pointer press to start a drag from"));
            return;
        }
        const auto& press = window->last_press;
        if (!button_held(*window, press.button)) {
            call.reply(CommandResult::success(nullptr));
            return;
        }
        gtk_window_begin_move_drag(window->window, static_cast<gint>(press.button), press.x_root,
                                   press.y_root, press.time);
        call.reply(CommandResult::success(nullptr));
    };
    ops["window:toggle_maximize"] = [](OpCall&& call) {
        if (ShellWindow* window = find_window(call.label)) {
            if (gtk_window_is_maximized(window->window))
                gtk_window_unmaximize(window->window);
            else
                gtk_window_maximize(window->window);
        }
        call.reply(CommandResult::success(nullptr));
    };
    // The page's theme background: the calling window's backdrop takes it.
    ops["window:set_backdrop"] = [](OpCall&& call) {
        const auto colour = parse_backdrop_colour(string_arg(call.args, "color"));
        if (!colour) {
            call.reply(CommandResult::failure("window:set_backdrop needs a color #rrggbb"));
            return;
        }
        if (ShellWindow* window = find_window(call.label))
            set_backdrop_colour(window->window, *colour);
        // The same theme for GTK's popups over the pages.
        theme_popups(string_arg(call.args, "color"));
        call.reply(CommandResult::success(nullptr));
    };
    // The page's top band the window buttons sit in: centred on the in-window
    // strip while it shows, in their default place otherwise.
    ops["window:place_controls"] = [](OpCall&& call) {
        std::optional<double> centre;
        const Json* value = nullptr;
        if (call.args.is_object()) {
            auto it = call.args.find("center");
            if (it != call.args.end()) value = &*it;
        }
        if (value && value->is_number() && std::isfinite(value->get<double>()))
            centre = value->get<double>();
        else if (value && !value->is_null()) {
            call.reply(
                CommandResult::failure("window:place_controls needs a center number or null"));
            return;
        }
        if (ShellWindow* window = find_window(call.label))
            place_window_controls(window->window, centre);
        call.reply(CommandResult::success(nullptr));
    };
    // The page has rendered its first screen: a window waiting for that is shown.
    ops["window:page_ready"] = [](OpCall&& call) {
        if (ShellWindow* window = find_window(call.label)) page_rendered(*window);
        call.reply(CommandResult::success(nullptr));
    };
}

} // namespace velto::shell
