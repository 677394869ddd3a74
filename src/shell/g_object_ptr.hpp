#pragma once
// Owns one reference to a GObject and drops it when it goes: for objects this
// code made or took a reference to, so that no path can leak or drop it twice.
#include <glib-object.h>
#include <memory>

namespace velto::shell {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename T> using g_object_ptr = std::unique_ptr<T, GObjectUnref>;

} // namespace velto::shell
