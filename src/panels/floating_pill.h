#pragma once

#include <expected>
#include <string>

#include "platform/monitors.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::notch_overlay {

// The pill's size in logical points.
inline constexpr double PILL_WIDTH = 233;
inline constexpr double PILL_HEIGHT = 52;

// The key of a display in the saved offsets: its name, else its size and position such as
// "1920x1080+0+0".
std::string display_identifier(const platform::Monitor& monitor);

// Places the overlay as the floating pill at the saved offset of its display (centred on the
// bottom of the work area without one), shows and publishes it. Main thread only.
std::expected<void, std::string> show_floating_overlay(shell::App& app);

// Commands. Any thread; the window work runs on the main thread and is waited for.
// Saves the dragged pill's position (outer top-left, physical pixels) as the clamped offset of the
// display under it, then snaps the window there.
std::expected<void, std::string> update_floating_overlay_position(shell::App& app, double x,
                                                                  double y);
// The flag holds for the next floating show too.
std::expected<void, std::string> set_floating_overlay_click_through(shell::App& app, bool ignore);

}  // namespace tarnwick::notch_overlay
