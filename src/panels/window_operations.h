#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/monitors.h"

namespace tarnwick::shell {
class App;
}

namespace tarnwick::panels {

// The shell's window operations the overlay uses, on the window registry by label. Each fails
// with "window not found: <label>" for an unknown label. Main thread only.
std::expected<void, std::string> set_window_size(shell::App& app, std::string_view label,
                                                 double width, double height);
// In physical pixels of the display the window is on.
std::expected<void, std::string> set_window_physical_size(shell::App& app, std::string_view label,
                                                          double width, double height);
// The outer top-left corner in physical pixels, desktop coordinates, pulled onto the nearest
// display's work area as shell::place_within_reach does.
std::expected<void, std::string> set_window_physical_position(shell::App& app,
                                                              std::string_view label, double x,
                                                              double y);
std::expected<void, std::string> set_window_shadow(shell::App& app, std::string_view label,
                                                   bool shadow);
std::expected<void, std::string> set_window_always_on_top(shell::App& app, std::string_view label,
                                                          bool on_top);
std::expected<void, std::string> set_window_ignore_cursor_events(shell::App& app,
                                                                 std::string_view label,
                                                                 bool ignore);
// Fully transparent window and web-view backgrounds.
std::expected<void, std::string> set_window_background_clear(shell::App& app,
                                                             std::string_view label);
std::expected<void, std::string> hide_window(shell::App& app, std::string_view label);

std::vector<platform::Monitor> available_monitors(shell::App& app);
std::optional<platform::Monitor> primary_monitor(shell::App& app);
// The display holding the window's centre.
std::optional<platform::Monitor> current_monitor(shell::App& app, std::string_view label);

}  // namespace tarnwick::panels
