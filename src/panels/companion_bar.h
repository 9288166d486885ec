#pragma once

#include <atomic>
#include <expected>
#include <string>
#include <string_view>

#include "panels/panel_window.h"
#include "platform/monitors.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::bubble {

using panels::PixelPoint;

inline constexpr std::string_view BUBBLE_LABEL = "bubble";
inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::bubble";

// The bar's size and its default place keep to one unit, logical points: the size its page asks
// for and lays itself out in, so that on a display of any scale the page fills the window.
inline constexpr int BAR_WIDTH = 660;
inline constexpr int BAR_HEIGHT = 104;
// The bar's top edge above the primary display's bottom edge.
inline constexpr int BAR_RISE = 204;

// Centred on `primary`, its bottom edge 100 points above the display's; in physical pixels.
PixelPoint default_companion_position(const platform::Monitor& primary);

// What the companion bar keeps for the whole process, once per app.
struct CompanionState {
  // The legacy vibrancy layer is removed at the first show only.
  std::atomic<bool> vibrancy_cleared{false};
};

CompanionState& companion_state_of(shell::App& app);

// The native side of the companion dictation bar, the window "bubble". Main thread only:
// panels::Panels posts these there (and waits for the show).

// Places the bar at its saved corner (truncated to whole pixels) or its default place, sizes it
// and brings it front as its non-activating panel, converting the window at the first show.
std::expected<void, std::string> show_companion_on_main(shell::App& app);
// Orders the bar out; failures are ignored.
void hide_companion_on_main(shell::App& app);

// Saves the bar's outer top-left corner, physical pixels as the page reports it, into the
// settings; a corner out of every display's reach is first pulled back within it (a page's numbers
// are not trusted to be where a bar could be). The window is already where the user dragged it.
// A report of where the saved corner puts the bar (the app placing it there, perhaps held within
// reach while its display is not connected) leaves the saved corner as it is. Any thread.
std::expected<void, std::string> update_companion_position(shell::App& app, double x, double y);

}  // namespace tarnwick::bubble
