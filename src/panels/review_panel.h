#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "panels/panel_window.h"
#include "platform/monitors.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::review_panel {

using panels::PixelPoint;

inline constexpr std::string_view REVIEW_LABEL = "review";
inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::review_panel";

// The panel's size and its top edge below the primary display's, in logical points.
inline constexpr double PANEL_WIDTH = 480;
inline constexpr double PANEL_HEIGHT = 220;
inline constexpr double PANEL_TOP = 56;

// The panel's top-left corner in physical pixels: centred on `primary`, PANEL_TOP points down.
PixelPoint review_panel_position(const platform::Monitor& primary);

// The native side of the transcript review panel, the window "review". Main thread only:
// panels::Panels posts these there (and waits for the show).

// Sizes and places the panel afresh (whatever the page or the user did to it since), then brings
// it front as its non-activating panel, converting the window at the first show.
std::expected<void, std::string> show_review_panel_on_main(shell::App& app);
// Orders the panel out; failures are ignored.
void hide_review_panel_on_main(shell::App& app);

}  // namespace tarnwick::review_panel
