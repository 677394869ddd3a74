#include "popup_theme.hpp"

#include "lib/theme_colours.hpp"

#include <cmath>
#include <gtk/gtk.h>
#include <string>

namespace velto::shell {

namespace {

struct Colour {
    double r = 0, g = 0, b = 0, a = 1;
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// "#rrggbb" or "#rrggbbaa" from the fixed table.
Colour colour(std::string_view hex) {
    const auto channel = [hex](std::size_t i) {
        return (hex_value(hex[1 + 2 * i]) * 16 + hex_value(hex[2 + 2 * i])) / 255.0;
    };
    return {channel(0), channel(1), channel(2), hex.size() == 9 ? channel(3) : 1.0};
}

// `top` laid over the opaque `under`: a popup is an opaque window of its own,
// so the page's translucent surfaces are flattened onto its background.
Colour over(Colour top, Colour under) {
    const auto mix = [&](double t, double u) { return t * top.a + u * (1 - top.a); };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), 1};
}

std::string css(Colour c) {
    const auto byte = [](double v) { return std::to_string(std::lround(v * 255)); };
    return "rgb(" + byte(c.r) + "," + byte(c.g) + "," + byte(c.b) + ")";
}

std::string popup_css(const ThemeColours& theme) {
    const Colour bg = colour(theme.bg);
    const std::string surface = css(over(colour(theme.surface), bg));
    const std::string border = css(over(colour(theme.border), bg));
    const std::string text = css(colour(theme.text));
    const std::string accent = css(colour(theme.accent));
    const std::string on_accent = css(colour(theme.on_accent));
    // A select's list and the page's context menu are windows attached to
    // the web view: their paths run through the view, which no other
    // window's does. The highlighted entry looks like the page's primary
    // button: accent fill, its own text colour.
    std::string style;
    style += "webkitwebview window, webkitwebview treeview.view, menu, .menu {";
    style += " background-color: " + surface + "; background-image: none;";
    style += " color: " + text + "; }";
    style += " webkitwebview scrolledwindow.frame, menu, .menu { border-color: " + border + "; }";
    style += " webkitwebview treeview.view:selected, menu menuitem:hover,";
    style += " menu menuitem:hover label {";
    style += " background-color: " + accent + "; color: " + on_accent + "; }";
    return style;
}

GtkCssProvider* screen_provider() {
    static GtkCssProvider* provider = [] {
        GtkCssProvider* made = gtk_css_provider_new();
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                  GTK_STYLE_PROVIDER(made),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        return made;
    }();
    return provider;
}

} // namespace

void theme_popups(std::string_view page_background) {
    static const ThemeColours* shown = nullptr;
    const ThemeColours* theme = theme_with_background(page_background);
    if (!theme || theme == shown) return;
    shown = theme;
    gtk_css_provider_load_from_data(screen_provider(), popup_css(*theme).c_str(), -1, nullptr);
}

} // namespace velto::shell
