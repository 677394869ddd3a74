#include "backdrop.hpp"

#include <string>

namespace velto::shell {

namespace {

struct Tint {
    const char* translucent;
    const char* opaque;
};

bool prefers_dark(GtkWidget* widget) {
    GtkSettings* settings = gtk_widget_get_settings(widget);
    gboolean dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme,
                 nullptr);
    const bool dark_theme = theme && g_str_has_suffix(theme, "-dark");
    g_free(theme);
    return dark || dark_theme;
}

Tint tint_for(GtkWidget* widget, BackdropMaterial material) {
    if (material == BackdropMaterial::hud) return {"rgba(24, 24, 28, 0.78)", "rgb(24, 24, 28)"};
    if (prefers_dark(widget)) return {"rgba(30, 30, 34, 0.80)", "rgb(30, 30, 34)"};
    return {"rgba(246, 246, 248, 0.80)", "rgb(246, 246, 248)"};
}

bool is_translucent_capable(GtkWidget* widget) {
    GdkScreen* screen = gtk_widget_get_screen(widget);
    return gdk_screen_is_composited(screen) && gdk_screen_get_rgba_visual(screen) != nullptr &&
           gtk_widget_get_visual(widget) == gdk_screen_get_rgba_visual(screen);
}

void set_window_css(GtkWidget* widget, const std::string& css) {
    auto* provider =
        static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(widget), "velto-backdrop"));
    if (!provider) {
        provider = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                       GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_set_data_full(G_OBJECT(widget), "velto-backdrop", provider, g_object_unref);
    }
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
}

struct Applied {
    BackdropMaterial material;
    int radius;
};

bool paint(GtkWidget* widget, BackdropMaterial material, int radius) {
    const Tint tint = tint_for(widget, material);
    const bool translucent = is_translucent_capable(widget);
    const std::string r = std::to_string(radius) + "px";
    std::string css = translucent
                          ? "window { background-color: " + std::string(tint.translucent) +
                                "; border-radius: " + r +
                                "; } window decoration { border-radius: " + r + "; }"
                          : "window { background-color: " + std::string(tint.opaque) + "; }";
    set_window_css(widget, css);
    if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(widget))) gtk_widget_queue_draw(child);
    gtk_widget_queue_draw(widget);
    return translucent;
}

void on_composited_changed(GdkScreen*, gpointer widget) {
    auto* applied =
        static_cast<Applied*>(g_object_get_data(G_OBJECT(widget), "velto-backdrop-kind"));
    if (applied) paint(GTK_WIDGET(widget), applied->material, applied->radius);
}

} // namespace

bool apply_backdrop(GtkWindow* window, BackdropMaterial material, int corner_radius) {
    GtkWidget* widget = GTK_WIDGET(window);
    if (!g_object_get_data(G_OBJECT(widget), "velto-backdrop-kind")) {
        // A compositor may start or stop later; follow it.
        g_signal_connect_object(gtk_widget_get_screen(widget), "composited-changed",
                                G_CALLBACK(on_composited_changed), widget, G_CONNECT_DEFAULT);
    }
    g_object_set_data_full(G_OBJECT(widget), "velto-backdrop-kind",
                           new Applied{material, corner_radius},
                           [](gpointer data) { delete static_cast<Applied*>(data); });
    return paint(widget, material, corner_radius);
}

} // namespace velto::shell
