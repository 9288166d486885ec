#include "shell/window_pixels.h"

#include "platform/monitors.h"

namespace tarnwick::shell {

double window_scale(std::span<const platform::ScreenInfo> screens, const WindowState& window) {
  if (const auto index =
          platform::screen_at(screens, window.x + window.width / 2, window.y + window.height / 2)) {
    return screens[*index].scale;
  }
  return screens.empty() ? 1 : screens.front().scale;
}

PixelPosition physical_position(std::span<const platform::ScreenInfo> screens,
                                const WindowState& window) {
  const auto index = platform::screen_at(screens, window.x, window.y);
  const double scale = index ? screens[*index].scale : window_scale(screens, window);
  return {window.x * scale, window.y * scale};
}

PixelPosition logical_position(std::span<const platform::ScreenInfo> screens,
                               const WindowState& window, PixelPosition at) {
  double scale = window_scale(screens, window);
  for (const auto& monitor : platform::monitors_of(screens)) {
    if (platform::contains(monitor, at.x, at.y)) {
      scale = monitor.scale;
      break;
    }
  }
  return {at.x / scale, at.y / scale};
}

}  // namespace tarnwick::shell
