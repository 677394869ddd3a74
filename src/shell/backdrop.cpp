/*
 * Keeps each window's backdrop state in a record attached to its GTK widget and turns it into CSS
 * loaded through one provider per window. apply_backdrop marks the window applied, stores the
 * radius and subscribes to compositor changes once; set_backdrop_colour repaints only after that.
 * Each paint chooses translucent or opaque CSS from the screen's compositing and visual at that
 * moment.
 */
#include "backdrop.hpp"

#include <string>

namespace velto::shell {

namespace {

// Enough of the desktop shows through to read as translucent, little enough
// that the page's text keeps its designed contrast over a white or black
// desktop. Text, not a number: GTK's CSS wants a dot whatever the locale.
constexpr const char* kTranslucentAlpha = "0.92";

// This state outlives a single paint: a colour set before apply_backdrop is kept until the first
// paint uses it.
struct Backdrop {
    bool applied = false;
    int radius = 0;
    BackdropColour colour = kDefaultBackdrop;
};

constexpr const char* kDataKey = "velto-backdrop";
constexpr const char* kProviderKey = "velto-backdrop-css";

// Creates the record on first use; the widget frees it when it is finalized or when the key is set
// again.
Backdrop& backdrop_of(GtkWidget* widget) {
    auto* backdrop = static_cast<Backdrop*>(g_object_get_data(G_OBJECT(widget), kDataKey));
    if (!backdrop) {
        backdrop = new Backdrop;
        g_object_set_data_full(G_OBJECT(widget), kDataKey, backdrop,
                               [](gpointer data) { delete static_cast<Backdrop*>(data); });
    }
    return *backdrop;
}

// Translucency needs all three: a running compositor, an RGBA visual on the screen, and that same
// visual on this widget. A window made with another visual stays opaque even under a compositor.
bool is_translucent_capable(GtkWidget* widget) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    return gdk_screen_is_composited(screen) && gdk_screen_get_rgba_visual(screen) != nullptr &&
           gtk_widget_get_visual(widget) == gdk_screen_get_rgba_visual(screen);
}

void set_window_css(GtkWidget* widget, const std::string& css) {
    auto* provider =
        static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget), kProviderKey));
    // The provider is added to the style context only once; later calls reload its CSS, replacing
    // the old rules instead of stacking providers.
    if (!provider) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                       GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_set_data_full(G_OBJECT(widget), kProviderKey, provider, g_object_unref);
    }
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

std::string rgb_text(BackdropColour c) {
    return std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b);
}

bool paint(GtkWidget* widget, const Backdrop& backdrop) {
    const bool translucent = is_translucent_capable(widget);
    // With radius 12 and the default colour, the translucent rule reads rgba(11, 29, 58, 0.92) and
    // sets border-radius: 12px on the window and its decoration.
    const std::string r = std::to_string(backdrop.radius) + "px";
    const std::string css =
        translucent ? "window { background-color: rgba(" + rgb_text(backdrop.colour) + ", " +
                          kTranslucentAlpha + "); border-radius: " + r +
                          "; } window decoration { border-radius: " + r + "; }"
                    : "window { background-color: rgb(" + rgb_text(backdrop.colour) + "); }";
    set_window_css(widget, css);
    // Both the child and the window are queued for redraw, so the new background shows without
    // waiting for another event.
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget))) gtk_widget_queue_draw(child);
    gtk_widget_queue_draw(widget);
    return translucent;
}

void on_composited_changed(GdkScreen*, gpointer widget) {
    paint(GTK_WIDGET(widget), backdrop_of(GTK_WIDGET(widget)));
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<BackdropColour> parse_backdrop_colour(std::string_view text) {
    // "#0B1d3a" gives {11, 29, 58}; "#0b1d3" (six characters) and "#0b1g3a" (g is not hex) both
    // give nullopt.
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint8_t channels[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(text[1 + 2 * i]);
        const int low = hex_digit(text[2 + 2 * i]);
        if (high < 0 || low < 0) return std::nullopt;
        channels[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return BackdropColour{channels[0], channels[1], channels[2]};
}

bool apply_backdrop(GtkWindow* window, int corner_radius) {
    GtkWidget* widget = GTK_WIDGET(window);
    Backdrop& backdrop = backdrop_of(widget);
    // The handler is connected only on the first apply and is tied to the widget's life, so it
    // goes away with the window. Later applies only change the radius and repaint.
    if (!backdrop.applied) {
        // A compositor may start or stop later; follow it.
        g_signal_connect_object(gtk_widget_get_screen(widget), "composited-changed",
                                G_CALLBACK(on_composited_changed), widget, G_CONNECT_DEFAULT);
    }
    backdrop.applied = true;
    backdrop.radius = corner_radius;
    return paint(widget, backdrop);
}

void set_backdrop_colour(GtkWindow* window, BackdropColour colour) {
    GtkWidget* widget = GTK_WIDGET(window);
    Backdrop& backdrop = backdrop_of(widget);
    backdrop.colour = colour;
    // Before the first apply the colour is only stored: no CSS is loaded and no compositor handler
    // exists yet.
    if (backdrop.applied) paint(widget, backdrop);
}

} // namespace velto::shell
