#pragma once

#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>

#include "base/unique_fd.h"
#include "shell/gtk/x11_windows.h"

struct _XDisplay;
union _XEvent;

namespace tarnwick::shell::gtk {

class X11Connection;

// Which window of another application last had the keyboard focus on an X11 desktop. A click into
// one of this process's own windows makes it the active window, where a macOS panel would leave
// the focus with the application the user works in; this is how that application is still found.
//
// The window manager's _NET_ACTIVE_WINDOW names only where the focus is when it is read, so a
// reader that comes late (a busy thread, a click into one of our windows right after) would never
// see the application it passed over. The focus changes of the other applications' windows are
// therefore heard as the server makes them, in its order; the active window, read after every
// change of it, adds the windows not watched yet. A question is answered only once every change
// the server made before it has been counted, so however soon after a click it comes, the answer
// is the application that had the keyboard before. Watched on a connection and a thread of its
// own, so that neither the main loop's work nor its timing is touched. Thread-safe.
class X11FocusHistory {
 public:
  // Starts watching; the connection is its own from then on. Fails when the thread cannot be
  // woken to stop.
  static std::expected<std::shared_ptr<X11FocusHistory>, std::string> open(
      std::shared_ptr<X11Connection> connection, std::shared_ptr<X11Windows> windows);
  X11FocusHistory(const X11FocusHistory&) = delete;
  X11FocusHistory& operator=(const X11FocusHistory&) = delete;

  // The last window owned by another process that had the keyboard, counting every focus change
  // the server made before the call, while that window still exists.
  std::optional<X11Window> last_window_of_other_application();

 private:
  X11FocusHistory(std::shared_ptr<X11Connection> connection, std::shared_ptr<X11Windows> windows,
                  UniqueFd wake_fd);
  // What the events of one pass ask to be read again once they are all handled.
  struct Rereads {
    bool active = false;
    bool clients = false;
  };

  // On the watching thread.
  void watch(std::stop_token stop);
  // The rest runs with the connection in use, on the watching thread or a caller's.
  void handle_events(_XDisplay* display);
  void handle_event(const _XEvent& event, Rereads& rereads);
  // Whether a window was newly watched.
  bool watch_new_clients(_XDisplay* display);
  void note_active_window();
  void remember(X11Window window);

  std::shared_ptr<X11Connection> connection_;
  std::shared_ptr<X11Windows> windows_;
  UniqueFd wake_fd_;
  unsigned long active_window_atom_ = 0;
  unsigned long client_list_atom_ = 0;
  // Windows of other processes whose focus changes are heard; only with the connection in use.
  std::set<X11Window> watched_;
  std::mutex mutex_;
  std::optional<X11Window> last_other_;  // guarded by mutex_
  // Last: stops and joins before the members it reads with go.
  std::jthread watcher_;
};

}  // namespace tarnwick::shell::gtk
