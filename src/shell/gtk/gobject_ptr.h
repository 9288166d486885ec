#pragma once

#include <glib-object.h>

#include <memory>
#include <string>
#include <string_view>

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

// The message of an error GLib reported, freeing the error.
inline std::string take_error(GError* error, std::string_view fallback = "unknown error") {
  std::string text = error && error->message ? error->message : std::string(fallback);
  if (error) g_error_free(error);
  return text;
}

}  // namespace tarnwick::shell::gtk
