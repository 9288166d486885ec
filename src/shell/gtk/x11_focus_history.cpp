#include "shell/gtk/x11_focus_history.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "shell/gtk/x11_connection.h"

// Last: Xlib defines macros (None, Bool, Status) that the headers above use as names.
#include <X11/Xlib.h>

namespace tarnwick::shell::gtk {

std::expected<std::shared_ptr<X11FocusHistory>, std::string> X11FocusHistory::open(
    std::shared_ptr<X11Connection> connection, std::shared_ptr<X11Windows> windows) {
  UniqueFd wake_fd(::eventfd(0, EFD_CLOEXEC));
  if (!wake_fd.valid()) {
    return std::unexpected(std::string("cannot make the focus watcher's wake-up: ") +
                           std::strerror(errno));
  }
  auto history = std::shared_ptr<X11FocusHistory>(
      new X11FocusHistory(std::move(connection), std::move(windows), std::move(wake_fd)));
  // The window active before the first change is heard of.
  history->note_active_window();
  history->watcher_ =
      std::jthread([raw = history.get()](std::stop_token stop) { raw->watch(std::move(stop)); });
  return history;
}

X11FocusHistory::X11FocusHistory(std::shared_ptr<X11Connection> connection,
                                 std::shared_ptr<X11Windows> windows, UniqueFd wake_fd)
    : connection_(std::move(connection)),
      windows_(std::move(windows)),
      wake_fd_(std::move(wake_fd)) {
  auto use = connection_->use();
  Display* display = use.display();
  active_window_atom_ = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
  (void)use.sync();
}

std::optional<X11Window> X11FocusHistory::last_window_of_other_application() {
  std::optional<X11Window> last;
  {
    std::lock_guard lock(mutex_);
    last = last_other_;
  }
  if (!last || !windows_->exists(*last)) return std::nullopt;
  return last;
}

void X11FocusHistory::watch(std::stop_token stop) {
  std::stop_callback wake(stop, [this] {
    const uint64_t one = 1;
    (void)!::write(wake_fd_.get(), &one, sizeof one);
  });
  while (!stop.stop_requested()) {
    // Everything Xlib has read is handled before the next wait, which sees only the socket.
    read_events();
    pollfd ready[] = {{connection_->fd(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0 && errno != EINTR) return;
  }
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
