#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::shell::gtk {

class X11Connection;

// An X window's identifier.
using X11Window = unsigned long;

// The top-level windows of an X11 desktop as a window manager following the EWMH describes them:
// which one is active, the process and the application class that own a window, and asking for
// one to become active. Without such a window manager (a bare X server), the root's own children
// are the windows and activation moves the keyboard focus itself. Thread-safe.
class X11Windows {
 public:
  explicit X11Windows(std::shared_ptr<X11Connection> connection);

  // The root's _NET_ACTIVE_WINDOW; without one, the top-level window that has the keyboard focus.
  std::optional<X11Window> active_window();
  // The _NET_WM_PID of the window or of its nearest ancestor that has one.
  std::optional<pid_t> window_pid(X11Window window);
  // The class part of the window's WM_CLASS ("Firefox", "Gnome-terminal"), the name desktop files
  // know the application by.
  std::optional<std::string> window_class(X11Window window);
  // Whether the window is still there.
  bool exists(X11Window window);
  // The managed windows (_NET_CLIENT_LIST), or the root's children.
  std::vector<X11Window> client_windows();
  // Asks the window manager to activate the window, or gives it the keyboard focus where there is
  // none. False when the request failed.
  bool activate(X11Window window);
  // Gives the window the keyboard focus. False when the server refused (a window gone or unmapped).
  bool focus(X11Window window);

 private:
  std::shared_ptr<X11Connection> connection_;
};

}  // namespace tarnwick::shell::gtk
