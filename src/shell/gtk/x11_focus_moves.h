#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <optional>

#include "shell/gtk/focus_through_grabs.h"

union _XEvent;

namespace tarnwick::shell::gtk {

// A move of a top-level window's keyboard focus, as the X server reports it.
struct X11FocusMove {
  bool into = false;
  FocusMoveCause cause = FocusMoveCause::Focus;
  bool operator==(const X11FocusMove&) const = default;
};

// The move of the focus into or out of the window `toplevel` that `event` reports: a FocusIn or
// FocusOut of that window, core or of the input extension whose major opcode is `input_opcode`
// (GTK reads the focus through it where the server has it). None for any other event, a move
// between the window's own parts, and a focus that only follows the pointer.
std::optional<X11FocusMove> x11_focus_move(const _XEvent& event, unsigned long toplevel,
                                           int input_opcode);

// Hears the server's focus moves of one top-level window as GTK reads them, each before GTK's own
// report of it. Does nothing for a window that is not an X11 one. Main thread.
class X11FocusMoves {
 public:
  X11FocusMoves(GdkWindow* surface, std::function<void(X11FocusMove)> on_move);
  ~X11FocusMoves();
  X11FocusMoves(const X11FocusMoves&) = delete;
  X11FocusMoves& operator=(const X11FocusMoves&) = delete;

 private:
  static GdkFilterReturn on_event(GdkXEvent* event, GdkEvent*, gpointer self);

  GdkWindow* surface_ = nullptr;  // holds a reference while watched
  unsigned long toplevel_ = 0;
  int input_opcode_ = -1;
  std::function<void(X11FocusMove)> on_move_;
};

}  // namespace tarnwick::shell::gtk
