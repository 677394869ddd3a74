/*
 * Builds the floating close, minimise and maximise buttons that sit over a window's page, and
 * moves them up or down afterwards. wrap_with_window_controls adds the button styling once per
 * process, gives the window an empty title bar that is never shown, packs three round buttons into
 * a box, and lays that box over the content in a GtkOverlay. The box is stored on the GtkWindow
 * under kControlsKey. place_window_controls finds it through that key and changes only its top
 * margin. A window that was never wrapped has no box, and the call leaves it alone.
 */
#include "window_controls.hpp"

#include "lib/glib_ptr.hpp"

#include <algorithm>
#include <cmath>

namespace velto::shell {

namespace {

// Object-data key linking a GtkWindow to its button box; both public functions depend on it, and
// the window's data only points at the box without owning it.
constexpr const char* kControlsKey = "velto-window-controls";
// Inside the top strip that the page's sidebar keeps free for them, clear of
// its rounded corner (web/src/styles/screens/sidebar.css).
constexpr int kDefaultTop = 20;
// A centre asked for beyond this is not a place in the page's top band.
constexpr double kMaxCentre = 200;

constexpr const char* kControlsCss = R"css(
.velto-window-controls button {
  min-width: 12px; min-height: 12px; padding: 0; margin: 0;
  border: 1px solid rgba(0, 0, 0, 0.15); border-radius: 50%;
  background-image: none; box-shadow: none;
}
.velto-window-controls button.close { background-color: #ff5f57; }
.velto-window-controls button.minimize { background-color: #febc2e; }
.velto-window-controls button.maximize { background-color: #28c840; }
.velto-window-controls button:hover { opacity: 0.8; }
)css";

// The static flag makes the body run once per process. Application priority lets these rules
// override the desktop theme's own button styling.
void install_controls_css(GdkScreen* screen) {
    static bool done = false;
    if (done) return;
    done = true;
    const g_object_ptr<GtkCssProvider> provider(gtk_css_provider_new());
    // A length of -1 means the text is nul-terminated; parse errors are not collected.
    gtk_css_provider_load_from_data(provider.get(), kControlsCss, -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider.get()),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkWidget* control_button(const char* style_class, const char* tooltip, GCallback on_click,
                          GtkWindow* window) {
    // A button that cannot take focus leaves keyboard focus in the page when clicked.
    GtkWidget* button = gtk_button_new();
    gtk_widget_set_can_focus(button, FALSE);
    gtk_widget_set_tooltip_text(button, tooltip);
    gtk_style_context_add_class(gtk_widget_get_style_context(button), style_class);
    // Swapped connection: the handler receives `window` as its first argument instead of the
    // button, so gtk_window_close, gtk_window_iconify and toggle_maximized are connected directly.
    g_signal_connect_swapped(button, "clicked", on_click, window);
    return button;
}

// Chooses the action from the window's current state, so repeated clicks alternate.
void toggle_maximized(GtkWindow* window) {
    if (gtk_window_is_maximized(window))
        gtk_window_unmaximize(window);
    else
        gtk_window_maximize(window);
}

} // namespace

GtkWidget* wrap_with_window_controls(GtkWindow* window, GtkWidget* content) {
    install_controls_css(gtk_widget_get_screen(GTK_WIDGET(window)));

    // A custom title bar that is never shown: client-side decoration without a
    // title bar, so the page starts at the window's top edge.
    GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    // Setting any title bar switches GTK to client-side decoration; no_show_all keeps a later
    // show_all from revealing this empty one.
    gtk_widget_set_no_show_all(titlebar, TRUE);
    gtk_window_set_titlebar(window, titlebar);

    GtkWidget* controls = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_style_context_add_class(gtk_widget_get_style_context(controls), "velto-window-controls");
    gtk_widget_set_halign(controls, GTK_ALIGN_START);
    gtk_widget_set_valign(controls, GTK_ALIGN_START);
    // Start and top margins place the box near the top-left corner; kDefaultTop is the same value
    // place_window_controls returns to.
    gtk_widget_set_margin_start(controls, 27);
    gtk_widget_set_margin_top(controls, kDefaultTop);
    g_object_set_data(G_OBJECT(window), kControlsKey, controls);
    gtk_box_pack_start(GTK_BOX(controls),
                       control_button("close", "Kapat", G_CALLBACK(gtk_window_close), window),
                       FALSE, FALSE, 0);
    gtk_box_pack_start(
        GTK_BOX(controls),
        control_button("minimize", "Simge durumuna küçült", G_CALLBACK(gtk_window_iconify), window),
        FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(controls),
                       control_button("maximize", "Büyüt", G_CALLBACK(toggle_maximized), window),
                       FALSE, FALSE, 0);

    // The content is the overlay's main child and fills it; the start-aligned box floats above its
    // top-left corner instead of stretching.
    GtkWidget* overlay = gtk_overlay_new();
    gtk_container_add(GTK_CONTAINER(overlay), content);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), controls);
    return overlay;
}

void place_window_controls(GtkWindow* window, std::optional<double> centre_y) {
    auto* controls = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), kControlsKey));
    if (!controls) return;
    int top = kDefaultTop;
    // Empty or non-finite centres keep kDefaultTop (20).
    if (centre_y && std::isfinite(*centre_y)) {
        // A button's drawn height once laid out; before that, the least it
        // asks for (its natural height keeps the desktop theme's padding).
        int height = 0;
        const g_list_ptr buttons(gtk_container_get_children(GTK_CONTAINER(controls)));
        if (buttons) {
            auto* button = static_cast<GtkWidget*>(buttons->data);
            height = gtk_widget_get_allocated_height(button);
            // A height of 0 or 1 is taken to mean the button has not been laid out yet.
            if (height <= 1) gtk_widget_get_preferred_height(button, &height, nullptr);
        }
        const double centre = std::clamp(*centre_y, 0.0, kMaxCentre);
        // The button's middle lands on the centre, for example centre 30 and height 14 give
        // lround(30 - 7) = 23. Centre 300 is clamped to 200, and centre 3 gives -4, raised to 0.
        top = std::max(0, static_cast<int>(std::lround(centre - height / 2.0)));
    }
    // Setting the margin only when it differs avoids a needless resize for repeated identical
    // requests.
    if (gtk_widget_get_margin_top(controls) != top) gtk_widget_set_margin_top(controls, top);
}

} // namespace velto::shell
