#include "shell/gtk/x11_focus_history.h"

#include <unistd.h>

#include "shell/gtk/x11_connection.h"
#include "shell/gtk/x11_event_source.h"

// Last: Xlib defines macros (None, Bool, Status) that the headers above use as names.
#include <X11/Xlib.h>

namespace tarnwick::shell::gtk {

std::shared_ptr<X11FocusHistory> X11FocusHistory::open(std::shared_ptr<X11Connection> connection,
                                                       std::shared_ptr<X11Windows> windows) {
  auto history = std::shared_ptr<X11FocusHistory>(
      new X11FocusHistory(std::move(connection), std::move(windows)));
  history->source_ = std::make_unique<X11EventSource>(
      *history->connection_, "x11-focus-history", [raw = history.get()] { raw->read_events(); });
  // The window active before the first change is heard of.
  history->note_active_window();
  return history;
}

X11FocusHistory::X11FocusHistory(std::shared_ptr<X11Connection> connection,
                                 std::shared_ptr<X11Windows> windows)
    : connection_(std::move(connection)), windows_(std::move(windows)) {
  auto use = connection_->use();
  Display* display = use.display();
  active_window_atom_ = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
  (void)use.sync();
}

X11FocusHistory::~X11FocusHistory() = default;

std::optional<X11Window> X11FocusHistory::last_window_of_other_application() {
  std::optional<X11Window> last;
  {
    std::lock_guard lock(mutex_);
    last = last_other_;
  }
  if (!last || !windows_->exists(*last)) return std::nullopt;
  return last;
}

void X11FocusHistory::read_events() {
  bool active_changed = false;
  {
    auto use = connection_->use();
    Display* display = use.display();
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == PropertyNotify && event.xproperty.atom == active_window_atom_) {
        active_changed = true;
      }
    }
    (void)use.take_error();
  }
  // Read once for a burst of changes: only where the focus ended up counts.
  if (active_changed) note_active_window();
}

void X11FocusHistory::note_active_window() {
  const auto active = windows_->active_window();
  if (!active) return;
  // A window that names no process is none that a paste could go to: the window manager's own
  // (which it makes active for a moment while the focus moves) or one that cannot be activated.
  const auto owner = windows_->window_pid(*active);
  if (!owner || *owner == ::getpid()) return;
  std::lock_guard lock(mutex_);
  last_other_ = *active;
}

}  // namespace tarnwick::shell::gtk
