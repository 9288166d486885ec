#include "shell/gtk/x11_event_source.h"

#include <X11/Xlib.h>
#include <glib.h>

#include <string>

#include "shell/gtk/x11_connection.h"

namespace tarnwick::shell::gtk {

struct X11EventSource::Source {
  GSource base;
  X11EventSource* owner;
  gpointer fd_tag;

  static gboolean prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<Source*>(source)->owner->has_queued_events();
  }
  static gboolean check(GSource* source) {
    auto* self = reinterpret_cast<Source*>(source);
    return (g_source_query_unix_fd(source, self->fd_tag) & G_IO_IN) != 0 ||
           self->owner->has_queued_events();
  }
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<Source*>(source)->owner->read_events_();
    return G_SOURCE_CONTINUE;
  }
};

X11EventSource::X11EventSource(X11Connection& connection, std::string_view name,
                               std::function<void()> read_events)
    : connection_(connection), read_events_(std::move(read_events)) {
  // GLib keeps the pointer for the source's life; never written after.
  static GSourceFuncs functions = {&Source::prepare, &Source::check, &Source::dispatch,
                                   nullptr,          nullptr,        nullptr};
  source_ = reinterpret_cast<Source*>(g_source_new(&functions, sizeof(Source)));
  source_->owner = this;
  source_->fd_tag = g_source_add_unix_fd(&source_->base, connection_.fd(), G_IO_IN);
  g_source_set_name(&source_->base, std::string(name).c_str());
  g_source_attach(&source_->base, nullptr);
}

X11EventSource::~X11EventSource() {
  g_source_destroy(&source_->base);
  g_source_unref(&source_->base);
}

bool X11EventSource::has_queued_events() {
  auto use = connection_.use();
  return XQLength(use.display()) > 0;
}

}  // namespace tarnwick::shell::gtk
