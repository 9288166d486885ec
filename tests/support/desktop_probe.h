#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;

namespace tarnwick::testing {

// An X window's identifier.
using XWindowId = unsigned long;

// A window's inside (without the window manager's frame) in root pixels.
struct RootFrame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const RootFrame&) const = default;
};

// The desktop as another client of the X server sees it: what the window manager reports about
// the windows, the user's pointer and keyboard through XTest, and windows of "another
// application". Every wait is on a condition with a deadline. Not thread-safe.
class DesktopProbe {
 public:
  // On the display DISPLAY names.
  DesktopProbe();
  DesktopProbe(const DesktopProbe&) = delete;
  DesktopProbe& operator=(const DesktopProbe&) = delete;
  ~DesktopProbe();

  bool connected() const { return display_ != nullptr; }
  bool window_manager_running();

  // The managed window titled `title` (_NET_WM_NAME), if the window manager has it.
  std::optional<XWindowId> window_titled(std::string_view title);
  std::optional<XWindowId> active_window();
  // The managed windows, bottom to top (_NET_CLIENT_LIST_STACKING).
  std::vector<XWindowId> stacking();
  // True when `upper` is above `lower` in the stacking order.
  bool stacked_above(XWindowId upper, XWindowId lower);
  // The window's _NET_WM_STATE atoms by name ("_NET_WM_STATE_ABOVE", ...).
  std::vector<std::string> wm_state(XWindowId window);
  bool has_state(XWindowId window, std::string_view state);
  bool viewable(XWindowId window);
  std::optional<RootFrame> frame(XWindowId window);
  // How many of the pixels the screen shows in the `size` x `size` squares at the window's four
  // corners are black, as a user sees them (read from the root window, so what the window lets
  // through too). None while the window is not on screen.
  std::optional<int> black_pixels_at_corners(XWindowId window, int size);
  // The window with the window manager's frame around it (_NET_FRAME_EXTENTS), in root pixels:
  // where a move by the window's program puts it. None until the window manager has framed it.
  std::optional<RootFrame> outer_frame(XWindowId window);

  // The user's pointer and keyboard.
  void move_pointer(int x, int y);
  void button(bool pressed, unsigned int number = 1);
  void click_at(int x, int y);
  // Presses on `window` at `from`, moves to `to` in steps once the window manager moves the
  // window with the pointer, and lets go once the window has followed. False when no move began.
  bool drag(XWindowId window, int from_x, int from_y, int to_x, int to_y);
  // Types lower-case letters, digits and spaces.
  void type(std::string_view text);
  // Presses and lets go of one key (an X keysym such as XK_Escape).
  void press_key(unsigned long keysym);
  // Holds down `keysyms` one after the other and lets go of them in the opposite order, as the
  // user presses a shortcut.
  void press_keys(std::initializer_list<unsigned long> keysyms);
  // The two halves of that, for keys held down while something happens.
  void hold_keys(std::initializer_list<unsigned long> keysyms);
  void let_go_of_keys(std::initializer_list<unsigned long> keysyms);

  // A plain window of another application (this process, as its _NET_WM_PID says), mapped at
  // `where` and left to the window manager, given back once it shows. It takes what is pasted into
  // it: at Control+V it asks for the clipboard's text.
  XWindowId open_window(const std::string& title, RootFrame where);
  // The texts pasted into one of those windows so far, one after the other.
  std::string pasted_into(XWindowId window);
  // Asks the window manager to activate `window`, as a task bar would.
  void activate(XWindowId window);
  // Asks the window manager to minimise `window`.
  void minimise(XWindowId window);
  // Asks the window manager to close `window`, as a task bar's close button does.
  void close(XWindowId window);

  // How long a desktop wait lasts by default: a window manager and the sanitized program share a
  // loaded machine with other tests, and a wait that ends well returns as soon as it holds.
  static constexpr std::chrono::seconds PATIENCE{30};

  // Polls `condition` until it holds or `timeout` passes, between polls waiting for the server's
  // next event (or a short while without one).
  bool wait_until(const std::function<bool()>& condition,
                  std::chrono::milliseconds timeout = PATIENCE);

 private:
  // Handles what the server sent: the own windows' pastes.
  void read_events();

  _XDisplay* display_;
  std::vector<XWindowId> own_windows_;
  std::map<XWindowId, std::string> pasted_;
};

}  // namespace tarnwick::testing
