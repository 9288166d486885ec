#pragma once

#include <optional>

namespace tarnwick::shell::gtk {

// Why the server moved a window's keyboard focus: the focus itself moved (the user or the window
// manager chose a window), or a grab of the keyboard began or ended, or the focus moved while the
// keyboard was grabbed.
enum class FocusMoveCause { Focus, GrabStart, GrabEnd, WhileGrabbed };

// Whether a top-level window has the keyboard focus, as the user sees it. GTK counts a grab of the
// keyboard (a global shortcut's keys held down, another program's menu open) as the window losing
// the focus for the grab's time, though the window stays the one the user works in: the server
// still names it the focus and hands it the keys back when the grab ends. The server's own reports
// tell a grab from a move of the focus, so the window stays focused through a grab. GTK's reports
// remain what the window gains the focus by; the server's only take it away where GTK, already
// counting it lost to a grab, says nothing (the focus moved on while the keyboard was grabbed).
// Main thread.
class FocusThroughGrabs {
 public:
  // The server moved the focus into the window or out of it (a move between the window's own
  // parts is neither). The focus to report, when this changed it.
  std::optional<bool> server_moved(bool into, FocusMoveCause cause);
  // GTK's focus-in or focus-out of the window. The focus to report, when this changed it.
  std::optional<bool> toolkit_moved(bool into);

 private:
  bool toolkit_ = false;
  bool server_ = false;
  bool reported_ = false;
};

}  // namespace tarnwick::shell::gtk
