#include "shell/gtk/x11_focus_history.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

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
  client_list_atom_ = XInternAtom(display, "_NET_CLIENT_LIST", False);
  // The root's children mapping tells of new windows where no window manager lists them.
  XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask | SubstructureNotifyMask);
  (void)use.sync();
  // The windows there already, and the one active before the first change is heard of.
  watch_new_clients(display);
  note_active_window();
  (void)use.take_error();
}

std::optional<X11Window> X11FocusHistory::last_window_of_other_application() {
  {
    auto use = connection_->use();
    // Every event of a change the server made before now is in the queue once it answers.
    XSync(use.display(), False);
    handle_events(use.display());
    (void)use.take_error();
  }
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
    {
      auto use = connection_->use();
      handle_events(use.display());
      (void)use.take_error();
    }
    // Everything Xlib had read is handled; the wait sees only the socket.
    pollfd ready[] = {{connection_->fd(), POLLIN, 0}, {wake_fd_.get(), POLLIN, 0}};
    if (::poll(ready, 2, -1) < 0 && errno != EINTR) return;
  }
}

void X11FocusHistory::handle_events(Display* display) {
  for (;;) {
    Rereads rereads;
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      handle_event(event, rereads);
    }
    // Read once for a burst of changes. The focus changes before them are counted already, each
    // in its place; the active window read now is newer than all of them.
    const bool watching_more = rereads.clients && watch_new_clients(display);
    if (rereads.active) note_active_window();
    if (!watching_more) return;
    // A new window's focus changes reach us only once the server has our request for them: left
    // in Xlib's buffer until the next event woke the watcher, a window the user went through
    // right after it appeared went unheard. The sync makes sure before anyone is answered, and
    // what it read is handled here, since the watcher's wait sees only the socket.
    XSync(display, False);
  }
}

void X11FocusHistory::handle_event(const XEvent& event, Rereads& rereads) {
  switch (event.type) {
    case PropertyNotify:
      if (event.xproperty.atom == active_window_atom_) rereads.active = true;
      if (event.xproperty.atom == client_list_atom_) rereads.clients = true;
      break;
    case MapNotify:
      rereads.clients = true;
      break;
    case FocusIn:
      // Only watched windows, of other processes, report their focus here. With the focus
      // following the pointer over the root, the window has no keyboard of its own.
      if (event.xfocus.detail != NotifyPointer && watched_.contains(event.xfocus.window)) {
        remember(event.xfocus.window);
      }
      break;
    default:
      break;
  }
}

bool X11FocusHistory::watch_new_clients(Display* display) {
  const auto clients = windows_->client_windows();
  bool watching_more = false;
  // Windows gone from the list are forgotten, so the set never outgrows the desktop.
  std::erase_if(watched_, [&](X11Window window) {
    return std::find(clients.begin(), clients.end(), window) == clients.end();
  });
  for (const auto window : clients) {
    if (watched_.contains(window)) continue;
    // A window that names no process is none that a paste could go to; it is looked at again at
    // the next change of the list, by when it may name one.
    const auto owner = windows_->window_pid(window);
    if (!owner || *owner == ::getpid()) continue;
    XSelectInput(display, window, FocusChangeMask);
    watched_.insert(window);
    watching_more = true;
  }
  return watching_more;
}

void X11FocusHistory::note_active_window() {
  const auto active = windows_->active_window();
  if (!active) return;
  // The window manager's own windows (which it makes active for a moment while the focus moves)
  // name no process.
  const auto owner = windows_->window_pid(*active);
  if (!owner || *owner == ::getpid()) return;
  remember(*active);
}

void X11FocusHistory::remember(X11Window window) {
  std::lock_guard lock(mutex_);
  last_other_ = window;
}

}  // namespace tarnwick::shell::gtk
