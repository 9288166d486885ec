/*
 * Queries and changes the top-level windows of an X display through a shared X11Connection; each
 * method holds the connection for its requests and syncs before returning. EWMH root properties
 * are read through `property_items`, and when they are missing the code walks the window tree with
 * XQueryTree instead. `active_window`, `window_pid` and `exists` treat a sync error as failure,
 * while `window_class` and `client_windows` ignore it. `activate` sends a _NET_ACTIVE_WINDOW
 * client message when a window manager advertises itself; otherwise it raises the window and hands
 * it to `focus`.
 */
#include "shell/gtk/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "shell/gtk/x11_connection.h"

namespace tarnwick::shell::gtk {

namespace {

// The 32-bit items of a property of `type` (CARDINAL, WINDOW), which Xlib hands out as longs.
std::vector<unsigned long> property_items(Display* display, Window window, const char* name,
                                          Atom type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // With only_if_exists False the atom is created if the server does not know it yet.
  const Atom property = XInternAtom(display, name, False);
  std::vector<unsigned long> items;
  // The length is counted in 32-bit units, so at most 4096 items are read and the rest is left
  // unread; a wrong type or a format other than 32 leaves the vector empty.
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual_type, &format,
                         &count, &remaining, &data) == Success &&
      data && actual_type == type && format == 32) {
    // For format 32, Xlib returns each item as a long rather than as 4 bytes, hence the cast to
    // unsigned long.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

std::optional<unsigned long> property_item(Display* display, Window window, const char* name,
                                           Atom type) {
  auto items = property_items(display, window, name, type);
  // An absent or empty property gives nullopt; otherwise only the first item counts.
  if (items.empty()) return std::nullopt;
  return items.front();
}

// The ancestor of `window` that is a child of the root: where a bare server's top-level windows
// keep their properties.
Window top_level(Display* display, Window window) {
  const Window root = DefaultRootWindow(display);
  for (;;) {
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query stops the walk and returns the window reached so far.
    if (!XQueryTree(display, window, &root_return, &parent, &children, &count)) return window;
    // The child list is unused but must still be freed.
    if (children) XFree(children);
    if (parent == root || parent == None) return window;
    window = parent;
  }
}

bool has_window_manager(Display* display) {
  // A window manager is assumed whenever the root names a supporting window; that window itself is
  // not checked.
  return property_item(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
      .has_value();
}

}  // namespace

X11Windows::X11Windows(std::shared_ptr<X11Connection> connection)
    : connection_(std::move(connection)) {}

std::optional<X11Window> X11Windows::active_window() {
  auto use = connection_->use();
  Display* display = use.display();
  const Window root = DefaultRootWindow(display);
  // An active window of None counts as no answer and falls back to the input focus.
  if (auto active = property_item(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW);
      active && *active != None) {
    (void)use.sync();
    return *active;
  }
  Window focused = None;
  int revert = 0;
  XGetInputFocus(display, &focused, &revert);
  std::optional<X11Window> found;
  // None, PointerRoot and the root name no application window, so the result stays empty.
  if (focused != None && focused != PointerRoot && focused != root) {
    found = top_level(display, focused);
  }
  // An error, such as the focused window vanishing during the tree walk, gives nullopt.
  if (use.sync() != 0) return std::nullopt;
  return found;
}

std::optional<pid_t> X11Windows::window_pid(X11Window window) {
  auto use = connection_->use();
  Display* display = use.display();
  const Window root = DefaultRootWindow(display);
  std::optional<pid_t> pid;
  // Climbs from the window through its parents, stopping at the first _NET_WM_PID, at the root, or
  // when a tree query fails.
  for (Window current = window; current != None && current != root;) {
    if (auto found = property_item(display, current, "_NET_WM_PID", XA_CARDINAL)) {
      pid = static_cast<pid_t>(*found);
      break;
    }
    Window root_return = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &root_return, &parent, &children, &count)) break;
    if (children) XFree(children);
    current = parent;
  }
  // Any error on the way gives nullopt, even when a pid was already read.
  if (use.sync() != 0) return std::nullopt;
  return pid;
}

std::optional<std::string> X11Windows::window_class(X11Window window) {
  auto use = connection_->use();
  XClassHint hint{nullptr, nullptr};
  std::optional<std::string> found;
  // Only the class is kept; the instance name is freed unused, and both are freed even on failure.
  if (XGetClassHint(use.display(), window, &hint) && hint.res_class) found = hint.res_class;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  (void)use.sync();
  return found;
}

bool X11Windows::exists(X11Window window) {
  auto use = connection_->use();
  XWindowAttributes attributes{};
  // A gone window makes XGetWindowAttributes return 0 and also shows up as an error at the sync.
  const bool answered = XGetWindowAttributes(use.display(), window, &attributes) != 0;
  return use.sync() == 0 && answered;
}

std::vector<X11Window> X11Windows::client_windows() {
  auto use = connection_->use();
  Display* display = use.display();
  const Window root = DefaultRootWindow(display);
  auto managed = property_items(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
  // An empty list means either no EWMH window manager or no managed windows; both fall back to all
  // of the root's children, mapped or not.
  if (!managed.empty()) {
    (void)use.sync();
    return managed;
  }
  Window root_return = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  std::vector<X11Window> windows;
  if (XQueryTree(display, root, &root_return, &parent, &children, &count) && children) {
    windows.assign(children, children + count);
  }
  if (children) XFree(children);
  (void)use.sync();
  return windows;
}

bool X11Windows::activate(X11Window window) {
  {
    auto use = connection_->use();
    Display* display = use.display();
    if (has_window_manager(display)) {
      // Source 2 (a pager): the user asked for the switch, so focus-stealing prevention lets it
      // through.
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
      event.xclient.format = 32;
      // Source indication 2 marks a request from a pager; the timestamp follows, and the
      // requesting window stays 0.
      event.xclient.data.l[0] = 2;
      event.xclient.data.l[1] = CurrentTime;
      // Sent to the root with the substructure masks, so the window manager, which selects them
      // there, receives it.
      XSendEvent(display, DefaultRootWindow(display), False,
                 SubstructureRedirectMask | SubstructureNotifyMask, &event);
      // True means only that the server accepted the message, not that the window manager
      // activated the window.
      return use.sync() == 0;
    }
    XRaiseWindow(display, window);
  }
  // Called after the block closes, because `focus` takes the connection itself.
  return focus(window);
}

bool X11Windows::focus(X11Window window) {
  auto use = connection_->use();
  // RevertToParent sends the focus to the parent if the window later becomes unviewable.
  XSetInputFocus(use.display(), window, RevertToParent, CurrentTime);
  return use.sync() == 0;
}

}  // namespace tarnwick::shell::gtk
