#pragma once
// The translucent backdrop behind a window's page: an RGBA window with a tinted,
// rounded, partly transparent background where a compositor runs; an opaque
// background otherwise. Never fails: the opaque fallback is always possible.
#include <gtk/gtk.h>

namespace velto::shell {

enum class BackdropMaterial {
    window, // behind the main window's content, follows the light/dark theme
    hud,    // the strip window: dark, heads-up style
};

// Returns whether the translucent form was applied (false: opaque fallback).
bool apply_backdrop(GtkWindow* window, BackdropMaterial material, int corner_radius);

} // namespace velto::shell
