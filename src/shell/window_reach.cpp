#include "shell/window_reach.h"

#include <algorithm>

namespace tarnwick::shell {

void place_within_reach(std::span<const platform::ScreenInfo> screens, WindowState& window,
                        PixelPosition at) {
  const auto monitors = platform::monitors_of(screens);
  const auto place =
      platform::place_on_work_area(monitors, {at.x, at.y}, window.width, window.height);
  if (!place) {
    const auto corner = logical_position(screens, window, at);
    window.x = corner.x;
    window.y = corner.y;
    return;
  }
  // In the points of the display it is placed on: a corner hanging off that display's edge lies
  // on no display, or on another one, whose scale says nothing of this window.
  const double scale = monitors[place->display].scale;
  window.x = place->corner.x / scale;
  window.y = place->corner.y / scale;
}

void size_within_displays(std::span<const platform::ScreenInfo> screens, WindowState& window,
                          platform::WindowSize size) {
  const auto held = platform::within_displays(platform::monitors_of(screens), size);
  window.width = std::max(held.width, window.min_width.value_or(0));
  window.height = std::max(held.height, window.min_height.value_or(0));
}

}  // namespace tarnwick::shell
