#include "shell/window_reach.h"

namespace tarnwick::shell {

void place_within_reach(std::span<const platform::ScreenInfo> screens, WindowState& window,
                        PixelPosition at) {
  const auto reachable = platform::within_reach(platform::monitors_of(screens), {at.x, at.y},
                                                window.width, window.height);
  const auto corner = logical_position(screens, window, {reachable.x, reachable.y});
  window.x = corner.x;
  window.y = corner.y;
}

void size_within_displays(std::span<const platform::ScreenInfo> screens, WindowState& window,
                          platform::WindowSize size) {
  const auto held = platform::within_displays(platform::monitors_of(screens), size);
  window.width = held.width;
  window.height = held.height;
}

}  // namespace tarnwick::shell
