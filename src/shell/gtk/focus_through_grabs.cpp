#include "shell/gtk/focus_through_grabs.h"

namespace tarnwick::shell::gtk {

std::optional<bool> FocusThroughGrabs::server_moved(bool into, FocusMoveCause cause) {
  // A grab takes the keys, not the focus: the server names the window the focus all along.
  if (cause == FocusMoveCause::GrabStart || cause == FocusMoveCause::GrabEnd) return std::nullopt;
  server_ = into;
  // A focus regained under a grab is GTK's to report, as it does once the grab ends.
  if (into || toolkit_ || !reported_) return std::nullopt;
  reported_ = false;
  return false;
}

std::optional<bool> FocusThroughGrabs::toolkit_moved(bool into) {
  toolkit_ = into;
  // GTK's focus-out for a grab comes while the server still names the window the focus.
  const bool focused = toolkit_ || server_;
  if (focused == reported_) return std::nullopt;
  reported_ = focused;
  return focused;
}

}  // namespace tarnwick::shell::gtk
