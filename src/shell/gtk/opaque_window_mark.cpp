#include "shell/gtk/opaque_window_mark.h"

#include <utility>

namespace tarnwick::shell::gtk {

namespace {

std::string mark_document(bool opaque) {
  return std::string("document.documentElement.classList.toggle(\"") + OPAQUE_WINDOW_CLASS +
         "\", " + (opaque ? "true" : "false") + ");";
}

}  // namespace

OpaqueWindowMark::OpaqueWindowMark(GtkWidget* window, WebKitWebView* view,
                                   WebKitUserContentManager* content, std::string allowed_pages)
    : view_(view),
      content_(content),
      allowed_pages_(std::move(allowed_pages)),
      screen_(gtk_widget_get_screen(window)) {
  handler_ =
      g_signal_connect(screen_, "composited-changed", G_CALLBACK(on_composited_changed), this);
  apply();
}

OpaqueWindowMark::~OpaqueWindowMark() { g_signal_handler_disconnect(screen_, handler_); }

void OpaqueWindowMark::apply() {
  const std::string mark = mark_document(!gdk_screen_is_composited(screen_));
  if (script_) webkit_user_content_manager_remove_script(content_, script_.get());
  const gchar* const allowed[] = {allowed_pages_.c_str(), nullptr};
  script_.reset(webkit_user_script_new(mark.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed,
                                       nullptr));
  webkit_user_content_manager_add_script(content_, script_.get());
  // The document already shown learns it at once.
  webkit_web_view_evaluate_javascript(view_, mark.c_str(), static_cast<gssize>(mark.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void OpaqueWindowMark::on_composited_changed(GdkScreen*, gpointer self) {
  static_cast<OpaqueWindowMark*>(self)->apply();
}

}  // namespace tarnwick::shell::gtk
