#include "app_setup.hpp"

#include "app/setup_app.hpp"
#include "backdrop.hpp"
#include "fatal.hpp"

namespace velto::shell {

namespace {
constexpr int kMainCornerRadius = 12;
} // namespace

void setup_app(Shell& shell) {
    auto prepared = prepare_app_state(shell.handle, shell.data_dir);
    if (!prepared) fatal_stop(prepared.error());
    (*prepared)->service = shell.service;
    // A state set before stays; the new one is released.
    shell.dispatch->adopt_state(std::move(*prepared));

    ShellWindow* main = find_window("main");
    if (!main) fatal_stop("main window");
    // Without a compositor the backdrop falls back to opaque; never fatal here.
    apply_backdrop(main->window, kMainCornerRadius);
}

bool hide_instead_of_close(ShellWindow& window) {
    if (window.label != "main") return false;
    // The main window lives as long as the process: closing only hides it.
    gtk_widget_hide(GTK_WIDGET(window.window));
    return true;
}

} // namespace velto::shell
