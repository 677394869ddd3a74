/*
 * Sends a window's page a visibility event whenever "mapped and not minimised" changes.
 * install_visibility_events stores the label on the window and connects map, unmap and
 * window-state handlers. All three feed tell, which keeps the value it last sent on the window
 * under kToldKey, so repeated signals with no change emit nothing.
 */
#include "window_visibility.hpp"

#include "events.hpp"

#include <string>

namespace velto::shell {

namespace {

// What the page was last told, per window: 0 nothing yet, 1 shown, 2 not shown.
constexpr const char* kToldKey = "velto-visibility-told";
// The label string belongs to the window's data and is deleted by the destroy notifier when the
// window is finalised or the key is replaced.
constexpr const char* kLabelKey = "velto-visibility-label";

bool is_iconified(GtkWidget* widget) {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

void tell(GtkWidget* widget, bool iconified) {
    const bool shown = gtk_widget_get_mapped(widget) && !iconified;
    const int want = shown ? 1 : 2;
    // Unset data reads as 0, which matches neither 1 nor 2, so the first call always emits.
    if (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kToldKey)) == want) return;
    g_object_set_data(G_OBJECT(widget), kToldKey, GINT_TO_POINTER(want));
    const auto* label =
        static_cast<const std::string*>(g_object_get_data(G_OBJECT(widget), kLabelKey));
    if (label) emit_to_window(*label, kWindowVisibilityEvent, Json{{"shown", shown}});
}

void on_map_change(GtkWidget* widget, gpointer) {
    tell(widget, is_iconified(widget));
}

// The event's new state is used because it already says whether the window is now minimised;
// returning FALSE lets other handlers see the event too.
gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer) {
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED)
        tell(widget, (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    return FALSE;
}

} // namespace

void install_visibility_events(GtkWindow* window, const char* label) {
    g_object_set_data_full(G_OBJECT(window), kLabelKey, new std::string(label),
                           [](gpointer data) { delete static_cast<std::string*>(data); });
    // Connected after the default handler so gtk_widget_get_mapped already reports the new state
    // when tell runs.
    g_signal_connect_after(window, "map", G_CALLBACK(on_map_change), nullptr);
    g_signal_connect_after(window, "unmap", G_CALLBACK(on_map_change), nullptr);
    g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), nullptr);
}

} // namespace velto::shell
