#pragma once

#include <functional>
#include <string_view>

namespace tarnwick::shell::gtk {

class X11Connection;

// Reads an X connection's events on GLib's default main context: `read_events` runs there
// whenever the server has sent something, or Xlib holds events it already took off the socket.
// Detached when destroyed. The connection must outlive it.
class X11EventSource {
 public:
  X11EventSource(X11Connection& connection, std::string_view name,
                 std::function<void()> read_events);
  X11EventSource(const X11EventSource&) = delete;
  X11EventSource& operator=(const X11EventSource&) = delete;
  ~X11EventSource();

 private:
  struct Source;
  bool has_queued_events();

  X11Connection& connection_;
  std::function<void()> read_events_;
  Source* source_;
};

}  // namespace tarnwick::shell::gtk
