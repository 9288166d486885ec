#include "support/desktop_probe.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

// Last: Xlib defines macros (None, Bool, Status) that the headers above use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tarnwick::testing {

namespace {

Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

std::vector<unsigned long> items_of(Display* display, Window window, const char* name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(display, window, atom(display, name), 0, 4096, False, type, &actual,
                         &format, &count, &remaining, &data) == Success &&
      data && actual == type && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  if (data) XFree(data);
  return items;
}

std::string text_of(Display* display, Window window, const char* name) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, atom(display, name), 0, 1024, False,
                         atom(display, "UTF8_STRING"), &actual, &format, &count, &remaining,
                         &data) == Success &&
      data && format == 8) {
    text.assign(reinterpret_cast<const char*>(data), count);
  }
  if (data) XFree(data);
  return text;
}

// Errors about windows that went away between a listing and a question are expected here.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

void send_to_manager(Display* display, Window window, const char* message,
                     std::initializer_list<long> data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(display, message);
  event.xclient.format = 32;
  int i = 0;
  for (const long value : data) event.xclient.data.l[i++] = value;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
}

// The server's present time, as the stamp of a change it reports back: what a user's own click on
// a task bar would carry. A window manager weighs an activation stamped earlier, or not at all,
// against the user's last action elsewhere and may refuse it.
Time server_time(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Atom marker = atom(display, "TARNWICK_PROBE_TIME");
  XChangeProperty(display, root, marker, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
  XEvent event;
  struct Wanted {
    Window root;
    Atom marker;
  } wanted{root, marker};
  XIfEvent(
      display, &event,
      [](Display*, XEvent* seen, XPointer arg) -> Bool {
        const auto& want = *reinterpret_cast<const Wanted*>(arg);
        return seen->type == PropertyNotify && seen->xproperty.window == want.root &&
               seen->xproperty.atom == want.marker;
      },
      reinterpret_cast<XPointer>(&wanted));
  return event.xproperty.time;
}

}  // namespace

DesktopProbe::DesktopProbe() : display_(XOpenDisplay(nullptr)) {
  if (!display_) return;
  XSetErrorHandler(ignore_errors);
  // Changes of the window manager's properties wake the waits.
  XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask | SubstructureNotifyMask);
}

DesktopProbe::~DesktopProbe() {
  if (!display_) return;
  for (const auto window : own_windows_) XDestroyWindow(display_, window);
  XCloseDisplay(display_);
}

bool DesktopProbe::window_manager_running() {
  return !items_of(display_, DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW)
              .empty();
}

std::optional<XWindowId> DesktopProbe::window_titled(std::string_view title) {
  for (const auto window :
       items_of(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW)) {
    if (text_of(display_, window, "_NET_WM_NAME") == title) return window;
  }
  return std::nullopt;
}

std::optional<XWindowId> DesktopProbe::active_window() {
  const auto items =
      items_of(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  if (items.empty() || items.front() == None) return std::nullopt;
  return items.front();
}

std::vector<XWindowId> DesktopProbe::stacking() {
  return items_of(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

bool DesktopProbe::stacked_above(XWindowId upper, XWindowId lower) {
  const auto order = stacking();
  const auto up = std::find(order.begin(), order.end(), upper);
  const auto down = std::find(order.begin(), order.end(), lower);
  return up != order.end() && down != order.end() && up > down;
}

std::vector<std::string> DesktopProbe::wm_state(XWindowId window) {
  std::vector<std::string> names;
  for (const auto state : items_of(display_, window, "_NET_WM_STATE", XA_ATOM)) {
    if (char* name = XGetAtomName(display_, state)) {
      names.emplace_back(name);
      XFree(name);
    }
  }
  return names;
}

bool DesktopProbe::has_state(XWindowId window, std::string_view state) {
  const auto states = wm_state(window);
  return std::find(states.begin(), states.end(), state) != states.end();
}

bool DesktopProbe::viewable(XWindowId window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

std::optional<RootFrame> DesktopProbe::frame(XWindowId window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes)) return std::nullopt;
  int x = 0;
  int y = 0;
  Window child = None;
  if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) {
    return std::nullopt;
  }
  return RootFrame{x, y, attributes.width, attributes.height};
}

std::optional<int> DesktopProbe::black_pixels_at_corners(XWindowId window, int size) {
  const auto shown = frame(window);
  if (!shown || !viewable(window)) return std::nullopt;
  const Window root = DefaultRootWindow(display_);
  XWindowAttributes screen{};
  if (!XGetWindowAttributes(display_, root, &screen)) return std::nullopt;
  // Only the part on the screen can be read.
  const int left = std::max(shown->x, 0);
  const int top = std::max(shown->y, 0);
  const int right = std::min(shown->x + shown->width, screen.width);
  const int bottom = std::min(shown->y + shown->height, screen.height);
  if (right <= left || bottom <= top) return std::nullopt;
  XImage* image = XGetImage(display_, root, left, top, static_cast<unsigned>(right - left),
                            static_cast<unsigned>(bottom - top), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  int black = 0;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      const bool at_side = x - shown->x < size || shown->x + shown->width - x <= size;
      const bool at_end = y - shown->y < size || shown->y + shown->height - y <= size;
      if (at_side && at_end && XGetPixel(image, x - left, y - top) == 0) ++black;
    }
  }
  XDestroyImage(image);
  return black;
}

std::optional<RootFrame> DesktopProbe::outer_frame(XWindowId window) {
  const auto inside = frame(window);
  // Left, right, top and bottom.
  const auto extents = items_of(display_, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  if (!inside || extents.size() != 4) return std::nullopt;
  const auto side = [&](std::size_t i) { return static_cast<int>(extents[i]); };
  return RootFrame{inside->x - side(0), inside->y - side(2), inside->width + side(0) + side(1),
                   inside->height + side(2) + side(3)};
}

void DesktopProbe::move_pointer(int x, int y) {
  XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
  XSync(display_, False);
}

void DesktopProbe::button(bool pressed, unsigned int number) {
  XTestFakeButtonEvent(display_, number, pressed ? True : False, CurrentTime);
  XSync(display_, False);
}

void DesktopProbe::click_at(int x, int y) {
  move_pointer(x, y);
  button(true);
  button(false);
}

bool DesktopProbe::drag(XWindowId window, int from_x, int from_y, int to_x, int to_y) {
  const auto start = frame(window);
  if (!start) return false;
  move_pointer(from_x, from_y);
  button(true);
  // The window manager takes the pointer some time after the press, once the program asked it
  // to; motion before that is lost. Small moves until the window follows one tell when it has.
  // (Asking who holds the keyboard would take it for a moment, which the focused window hears as
  // focus lost and the window manager's own grab would fail on.)
  int nudge = 0;
  const bool moving = wait_until([&] {
    nudge = nudge == 1 ? 2 : 1;
    move_pointer(from_x + nudge, from_y + nudge);
    const auto now = frame(window);
    return now && (now->x != start->x || now->y != start->y);
  });
  constexpr int STEPS = 10;
  for (int step = 1; step <= STEPS; ++step) {
    move_pointer(from_x + (to_x - from_x) * step / STEPS, from_y + (to_y - from_y) * step / STEPS);
  }
  // Let go only once the window is where the pointer took it, or the move would end short.
  RootFrame dropped = *start;
  dropped.x += to_x - from_x;
  dropped.y += to_y - from_y;
  if (moving) (void)wait_until([&] { return frame(window) == dropped; });
  button(false);
  return moving;
}

void DesktopProbe::type(std::string_view text) {
  for (const char c : text) {
    const char name[2] = {c, '\0'};
    press_key(c == ' ' ? XK_space : XStringToKeysym(name));
  }
}

void DesktopProbe::press_key(unsigned long keysym) { press_keys({keysym}); }

void DesktopProbe::press_keys(std::initializer_list<unsigned long> keysyms) {
  hold_keys(keysyms);
  let_go_of_keys(keysyms);
}

void DesktopProbe::hold_keys(std::initializer_list<unsigned long> keysyms) {
  for (const unsigned long keysym : keysyms) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, CurrentTime);
  }
  XSync(display_, False);
}

void DesktopProbe::let_go_of_keys(std::initializer_list<unsigned long> keysyms) {
  for (auto keysym = std::rbegin(keysyms); keysym != std::rend(keysyms); ++keysym) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *keysym), False, CurrentTime);
  }
  XSync(display_, False);
}

XWindowId DesktopProbe::open_window(const std::string& title, RootFrame where) {
  const int screen = DefaultScreen(display_);
  const Window window =
      XCreateSimpleWindow(display_, DefaultRootWindow(display_), where.x, where.y,
                          static_cast<unsigned>(where.width), static_cast<unsigned>(where.height),
                          0, BlackPixel(display_, screen), WhitePixel(display_, screen));
  XChangeProperty(display_, window, atom(display_, "_NET_WM_NAME"), atom(display_, "UTF8_STRING"),
                  8, PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                  static_cast<int>(title.size()));
  // Placed where asked rather than where the window manager would choose.
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = where.x;
  hints.y = where.y;
  hints.width = where.width;
  hints.height = where.height;
  XSetWMNormalHints(display_, window, &hints);
  const auto pid = static_cast<unsigned long>(::getpid());
  XChangeProperty(display_, window, atom(display_, "_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XClassHint class_hint{const_cast<char*>("tarnwick-probe"), const_cast<char*>("TarnwickProbe")};
  XSetClassHint(display_, window, &class_hint);
  XSelectInput(display_, window, KeyPressMask);
  XMapRaised(display_, window);
  XSync(display_, False);
  own_windows_.push_back(window);
  // Only a window the window manager has taken on is one it lets be activated: a loaded machine
  // can leave a request to map it waiting after the test's next step.
  wait_until([&] { return viewable(window); });
  return window;
}

std::string DesktopProbe::pasted_into(XWindowId window) {
  read_events();
  return pasted_[window];
}

void DesktopProbe::read_events() {
  const Atom paste_property = atom(display_, "TARNWICK_PROBE_PASTE");
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    const bool own = std::find(own_windows_.begin(), own_windows_.end(), event.xany.window) !=
                     own_windows_.end();
    if (!own) continue;
    if (event.type == KeyPress && (event.xkey.state & ControlMask) &&
        XLookupKeysym(&event.xkey, 0) == XK_v) {
      XConvertSelection(display_, atom(display_, "CLIPBOARD"), atom(display_, "UTF8_STRING"),
                        paste_property, event.xkey.window, event.xkey.time);
      XFlush(display_);
    } else if (event.type == SelectionNotify && event.xselection.property == paste_property) {
      pasted_[event.xselection.requestor] +=
          text_of(display_, event.xselection.requestor, "TARNWICK_PROBE_PASTE");
      XDeleteProperty(display_, event.xselection.requestor, paste_property);
    }
  }
}

void DesktopProbe::activate(XWindowId window) {
  // Source 2: a pager or task bar, which the window manager obeys at once.
  send_to_manager(display_, window, "_NET_ACTIVE_WINDOW",
                  {2, static_cast<long>(server_time(display_)), 0});
}

void DesktopProbe::minimise(XWindowId window) {
  send_to_manager(display_, window, "WM_CHANGE_STATE", {IconicState});
}

void DesktopProbe::close(XWindowId window) {
  send_to_manager(display_, window, "_NET_CLOSE_WINDOW",
                  {static_cast<long>(server_time(display_)), 2});
}

bool DesktopProbe::wait_until(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Another client's change that is not an event of ours (a web page drawing, a window
    // manager's own move) shows only to the next look, so a look is taken at least this often.
    pollfd wake{.fd = ConnectionNumber(display_), .events = POLLIN, .revents = 0};
    ::poll(&wake, 1, static_cast<int>(std::min<long>(left.count(), 25)));
    read_events();
  }
}

}  // namespace tarnwick::testing
