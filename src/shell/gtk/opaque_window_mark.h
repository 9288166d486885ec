#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace tarnwick::shell::gtk {

// The class the document of a frameless, transparent window carries while the screen is not
// composited (a bare window manager): what its page leaves transparent shows black there, so a
// page with transparent margins or corners fills its window edge to edge instead.
inline constexpr const char* OPAQUE_WINDOW_CLASS = "vx-opaque-window";

// Keeps the document of a frameless, transparent window marked with OPAQUE_WINDOW_CLASS while its
// screen is not composited: each document the view loads, and the one it shows when the screen's
// "composited-changed" says so. Main thread only; `window`, `view` and `content` outlive it.
class OpaqueWindowMark {
 public:
  // `allowed_pages` is the pattern of the pages the document's mark is put on.
  OpaqueWindowMark(GtkWidget* window, WebKitWebView* view, WebKitUserContentManager* content,
                   std::string allowed_pages);
  ~OpaqueWindowMark();
  OpaqueWindowMark(const OpaqueWindowMark&) = delete;
  OpaqueWindowMark& operator=(const OpaqueWindowMark&) = delete;

 private:
  void apply();
  static void on_composited_changed(GdkScreen*, gpointer self);

  struct ScriptUnref {
    void operator()(WebKitUserScript* script) const { webkit_user_script_unref(script); }
  };

  WebKitWebView* view_;
  WebKitUserContentManager* content_;
  std::string allowed_pages_;
  GdkScreen* screen_;
  gulong handler_ = 0;
  // Marks each document the view loads as the screen is now.
  std::unique_ptr<WebKitUserScript, ScriptUnref> script_;
};

}  // namespace tarnwick::shell::gtk
