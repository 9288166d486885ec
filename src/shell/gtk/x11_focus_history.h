#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "shell/gtk/x11_windows.h"

namespace tarnwick::shell::gtk {

class X11Connection;
class X11EventSource;

// Which window of another application last had the keyboard focus on an X11 desktop. A click into
// one of this process's own windows makes it the active window, where a macOS panel would leave
// the focus with the application the user works in; this is how that application is still found.
// The window manager's _NET_ACTIVE_WINDOW is watched on a connection of its own, read on GLib's
// default main context, and every active window owned by another process is remembered. A
// change missed while that context was busy for longer than the window was active is not seen.
// Thread-safe.
class X11FocusHistory {
 public:
  // Starts watching; the connection is its own from then on.
  static std::shared_ptr<X11FocusHistory> open(std::shared_ptr<X11Connection> connection,
                                               std::shared_ptr<X11Windows> windows);
  X11FocusHistory(const X11FocusHistory&) = delete;
  X11FocusHistory& operator=(const X11FocusHistory&) = delete;
  ~X11FocusHistory();

  // The last active window owned by another process, while it still exists.
  std::optional<X11Window> last_window_of_other_application();

 private:
  X11FocusHistory(std::shared_ptr<X11Connection> connection, std::shared_ptr<X11Windows> windows);
  // On the main context's thread.
  void read_events();
  void note_active_window();

  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<X11Windows> windows_;
  unsigned long active_window_atom_ = 0;
  std::mutex mutex_;
  std::optional<X11Window> last_other_;  // guarded by mutex_
  // Last: stops reading before the members it reads with go.
  std::unique_ptr<X11EventSource> source_;
};

}  // namespace tarnwick::shell::gtk
