#pragma once
// Owning handles for what GLib hands out: a GObject reference (held by one
// owner, or by every copy of a shared handle), a string, a GBytes, a GVariant,
// a GList's cells and a GError. Each is released when its handle goes, so that
// no path can leak it or release it twice. Here in lib/ so that every layer
// that calls GLib (system, commands, shell) owns what it gets the same way;
// header only, and a layer that includes it links GLib itself.
#include <glib-object.h>
#include <memory>
#include <utility>

namespace velto {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

// One reference to a GObject this code made or took a reference to.
template <typename T> using g_object_ptr = std::unique_ptr<T, GObjectUnref>;

// A reference to a GObject that copies share: each copy holds a reference of
// its own, so the handle fits where a callback must be copyable (a
// std::function) and the object must live as long as the callback.
template <typename T> class g_object_handle {
  public:
    g_object_handle() = default;
    g_object_handle(const g_object_handle& other) : object_(other.object_) {
        if (object_) g_object_ref(object_);
    }
    g_object_handle(g_object_handle&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)) {}
    g_object_handle& operator=(g_object_handle other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~g_object_handle() {
        if (object_) g_object_unref(object_);
    }

    // Takes over a reference the caller owns.
    static g_object_handle adopt(T* object) {
        g_object_handle handle;
        handle.object_ = object;
        return handle;
    }
    // Takes a reference of its own; the caller's stays the caller's.
    static g_object_handle share(T* object) {
        return adopt(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
    }

    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

  private:
    T* object_ = nullptr;
};

template <typename T> g_object_handle<T> adopt_object(T* object) {
    return g_object_handle<T>::adopt(object);
}
template <typename T> g_object_handle<T> share_object(T* object) {
    return g_object_handle<T>::share(object);
}

struct GFree {
    void operator()(gpointer memory) const { g_free(memory); }
};

// A string GLib allocated for the caller (g_free).
using g_string_ptr = std::unique_ptr<gchar, GFree>;

struct GBytesUnref {
    void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

using g_bytes_ptr = std::unique_ptr<GBytes, GBytesUnref>;

// Null-safe: a std::shared_ptr calls its deleter on null as well.
struct GVariantUnref {
    void operator()(GVariant* variant) const {
        if (variant) g_variant_unref(variant);
    }
};

// One reference to a GVariant (taken with g_variant_ref_sink when it may be
// floating).
using g_variant_ptr = std::unique_ptr<GVariant, GVariantUnref>;

struct GListFree {
    void operator()(GList* list) const { g_list_free(list); }
};

// A list whose cells the caller owns but whose elements it does not
// (gtk_container_get_children, gtk_window_list_toplevels).
using g_list_ptr = std::unique_ptr<GList, GListFree>;

// A GError, received through out() or adopted; freed with the handle.
class g_error_ptr {
  public:
    g_error_ptr() = default;
    explicit g_error_ptr(GError* error) : error_(error) {}
    g_error_ptr(const g_error_ptr&) = delete;
    g_error_ptr& operator=(const g_error_ptr&) = delete;
    ~g_error_ptr() { g_clear_error(&error_); }

    // For a function's GError** parameter; an error held before is freed.
    GError** out() {
        g_clear_error(&error_);
        return &error_;
    }
    GError* get() const { return error_; }
    explicit operator bool() const { return error_ != nullptr; }
    // The error's message, or `otherwise` when there is none.
    const char* message_or(const char* otherwise) const {
        return error_ ? error_->message : otherwise;
    }

  private:
    GError* error_ = nullptr;
};

} // namespace velto
