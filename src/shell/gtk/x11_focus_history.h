#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "base/unique_fd.h"
#include "shell/gtk/x11_windows.h"

namespace tarnwick::shell::gtk {

class X11Connection;

// Which window of another application last had the keyboard focus on an X11 desktop. A click into
// one of this process's own windows makes it the active window, where a macOS panel would leave
// the focus with the application the user works in; this is how that application is still found.
// The window manager's _NET_ACTIVE_WINDOW is watched on a connection and a thread of its own, so
// that neither the main loop's work nor its timing is touched, and every active window owned by
// another process is remembered. Thread-safe.
class X11FocusHistory {
 public:
  // Starts watching; the connection is its own from then on. Fails when the thread cannot be
  // woken to stop.
  static std::expected<std::shared_ptr<X11FocusHistory>, std::string> open(
      std::shared_ptr<X11Connection> connection, std::shared_ptr<X11Windows> windows);
  X11FocusHistory(const X11FocusHistory&) = delete;
  X11FocusHistory& operator=(const X11FocusHistory&) = delete;

  // The last active window owned by another process, while it still exists.
  std::optional<X11Window> last_window_of_other_application();

 private:
  X11FocusHistory(std::shared_ptr<X11Connection> connection, std::shared_ptr<X11Windows> windows,
                  UniqueFd wake_fd);
  // On the watching thread.
  void watch(std::stop_token stop);
  void read_events();
  void note_active_window();

  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<X11Windows> windows_;
  UniqueFd wake_fd_;
  unsigned long active_window_atom_ = 0;
  std::mutex mutex_;
  std::optional<X11Window> last_other_;  // guarded by mutex_
  // Last: stops and joins before the members it reads with go.
  std::jthread watcher_;
};

}  // namespace tarnwick::shell::gtk
