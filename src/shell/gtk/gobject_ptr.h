#pragma once

#include <glib-object.h>

#include <memory>

namespace tarnwick::shell::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Holds one reference to a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Takes a new reference on a borrowed object.
template <typename T>
GObjectPtr<T> add_ref(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

// Text that GLib allocated.
using GText = std::unique_ptr<char, GFree>;

}  // namespace tarnwick::shell::gtk
