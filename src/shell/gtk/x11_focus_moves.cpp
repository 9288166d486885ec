#include "shell/gtk/x11_focus_moves.h"

#include <utility>

// Last: Xlib defines macros (None, Bool, Status) that the headers above use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdkx.h>

namespace tarnwick::shell::gtk {

namespace {

// The input extension's modes and details have the core values, plus its passive grab's modes.
std::optional<X11FocusMove> focus_move(bool into, int mode, int detail) {
  // The focus moved between the window and its own parts, or follows the pointer over the root.
  switch (detail) {
    case NotifyAncestor:
    case NotifyVirtual:
    case NotifyNonlinear:
    case NotifyNonlinearVirtual:
      break;
    default:
      return std::nullopt;
  }
  switch (mode) {
    case XINotifyGrab:
    case XINotifyPassiveGrab:
      return X11FocusMove{into, FocusMoveCause::GrabStart};
    case XINotifyUngrab:
    case XINotifyPassiveUngrab:
      return X11FocusMove{into, FocusMoveCause::GrabEnd};
    case XINotifyWhileGrabbed:
      return X11FocusMove{into, FocusMoveCause::WhileGrabbed};
    default:
      return X11FocusMove{into, FocusMoveCause::Focus};
  }
}

}  // namespace

std::optional<X11FocusMove> x11_focus_move(const XEvent& event, unsigned long toplevel,
                                           int input_opcode) {
  if (event.type == FocusIn || event.type == FocusOut) {
    if (event.xfocus.window != toplevel) return std::nullopt;
    return focus_move(event.type == FocusIn, event.xfocus.mode, event.xfocus.detail);
  }
  const auto& cookie = event.xcookie;
  if (event.type != GenericEvent || cookie.extension != input_opcode || !cookie.data) {
    return std::nullopt;
  }
  if (cookie.evtype != XI_FocusIn && cookie.evtype != XI_FocusOut) return std::nullopt;
  const auto& focus = *static_cast<const XIFocusInEvent*>(cookie.data);
  if (focus.event != toplevel) return std::nullopt;
  return focus_move(cookie.evtype == XI_FocusIn, focus.mode, focus.detail);
}

X11FocusMoves::X11FocusMoves(GdkWindow* surface, std::function<void(X11FocusMove)> on_move)
    : on_move_(std::move(on_move)) {
  if (!surface || !GDK_IS_X11_WINDOW(surface)) return;
  int first_event = 0;
  int first_error = 0;
  // Without the extension GTK reads the core events, and so does this.
  if (!XQueryExtension(GDK_WINDOW_XDISPLAY(surface), "XInputExtension", &input_opcode_,
                       &first_event, &first_error)) {
    input_opcode_ = -1;
  }
  toplevel_ = GDK_WINDOW_XID(surface);
  surface_ = GDK_WINDOW(g_object_ref(surface));
  gdk_window_add_filter(surface_, on_event, this);
}

X11FocusMoves::~X11FocusMoves() {
  if (!surface_) return;
  gdk_window_remove_filter(surface_, on_event, this);
  g_object_unref(surface_);
}

GdkFilterReturn X11FocusMoves::on_event(GdkXEvent* event, GdkEvent*, gpointer self) {
  auto& moves = *static_cast<X11FocusMoves*>(self);
  if (auto move = x11_focus_move(*static_cast<const XEvent*>(event), moves.toplevel_,
                                 moves.input_opcode_)) {
    moves.on_move_(*move);
  }
  // GTK still reads every event as it would.
  return GDK_FILTER_CONTINUE;
}

}  // namespace tarnwick::shell::gtk
