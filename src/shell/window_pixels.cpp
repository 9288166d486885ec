#include "shell/window_pixels.h"

#include <algorithm>

#include "platform/monitors.h"

namespace tarnwick::shell {

double window_scale(std::span<const platform::ScreenInfo> screens, const WindowState& window) {
  if (const auto index =
          platform::screen_at(screens, window.x + window.width / 2, window.y + window.height / 2)) {
    return screens[*index].scale;
  }
  // A window hanging off a display's edge, with only a grip of it on the display.
  double most = 0;
  double scale = screens.empty() ? 1 : screens.front().scale;
  for (const auto& screen : screens) {
    const auto frame = platform::to_desktop(screens, screen.frame);
    const double across =
        std::min(window.x + window.width, frame.x + frame.width) - std::max(window.x, frame.x);
    const double down =
        std::min(window.y + window.height, frame.y + frame.height) - std::max(window.y, frame.y);
    if (across > 0 && down > 0 && across * down > most) {
      most = across * down;
      scale = screen.scale;
    }
  }
  return scale;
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
