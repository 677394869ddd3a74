/*
 * Three ways to quit all end in quit_app: SIGINT and SIGTERM through GLib's Unix signal sources,
 * Ctrl+Q through an accelerator group added to each window passed in, and a Quit item in a
 * status-icon menu. quit_app ends the running gtk_main only when one is running. The status icon
 * pops up the same menu for a right-click popup and for a plain activation.
 */
#include "quit.hpp"

#include "lib/glib_ptr.hpp"

#include <csignal>
#include <glib-unix.h>

namespace velto::shell {

namespace {

gboolean on_quit_signal(gpointer) {
    quit_app();
    // Keeping the source installed lets a second signal still reach quit_app, which ignores it
    // when no loop runs.
    return G_SOURCE_CONTINUE;
}

gboolean on_quit_shortcut(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer) {
    quit_app();
    // TRUE marks the key press as handled, so it is not passed on to the focused widget.
    return TRUE;
}

void on_status_icon_menu(GtkStatusIcon*, guint, guint, gpointer menu) {
    gtk_menu_popup_at_pointer(GTK_MENU(menu), nullptr);
}

} // namespace

void quit_app() {
    // This guard makes a signal that arrives before gtk_main starts, or after it has returned, do
    // nothing.
    if (gtk_main_level() > 0) gtk_main_quit();
}

// SIGUSR1 stays untouched: JavaScriptCore uses it to suspend threads.
void install_quit_signals() {
    g_unix_signal_add(SIGINT, on_quit_signal, nullptr);
    g_unix_signal_add(SIGTERM, on_quit_signal, nullptr);
}

void add_quit_shortcut(GtkWindow* window) {
    // gtk_window_add_accel_group takes its own reference, so releasing this one at scope end
    // leaves the group alive with the window.
    const g_object_ptr<GtkAccelGroup> group(gtk_accel_group_new());
    gtk_accel_group_connect(group.get(), GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE,
                            g_cclosure_new(G_CALLBACK(on_quit_shortcut), nullptr, nullptr));
    gtk_window_add_accel_group(window, group.get());
}

// GtkStatusIcon is deprecated but is still the one tray API GTK 3 has; on
// desktops without a tray it simply stays unembedded.
void install_status_icon(GdkPixbuf* icon) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkStatusIcon* status = icon ? gtk_status_icon_new_from_pixbuf(icon)
                                 : gtk_status_icon_new_from_icon_name("application-x-executable");
    gtk_status_icon_set_title(status, "Velto Panel");
    gtk_status_icon_set_tooltip_text(status, "Velto Panel");
    GtkWidget* menu = gtk_menu_new();
    GtkWidget* quit = gtk_menu_item_new_with_label("Çıkış");
    g_signal_connect(quit, "activate", G_CALLBACK(quit_app), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), quit);
    gtk_widget_show_all(menu);
    // The button and time that popup-menu supplies are ignored; the menu always opens at the
    // pointer.
    g_signal_connect(status, "popup-menu", G_CALLBACK(on_status_icon_menu), menu);
    g_signal_connect(
        status, "activate",
        G_CALLBACK(+[](GtkStatusIcon* s, gpointer m) { on_status_icon_menu(s, 1, 0, m); }), menu);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

} // namespace velto::shell
