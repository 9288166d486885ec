#include "platform/monitors.h"

#include <algorithm>
#include <cmath>

namespace tarnwick::platform {

namespace {

double primary_top(std::span<const ScreenInfo> screens) {
  if (screens.empty()) return 0;
  return screens.front().frame.y + screens.front().frame.height;
}

int32_t pixels(double points, double scale) {
  return static_cast<int32_t>(std::lround(points * scale));
}

uint32_t pixel_length(double points, double scale) {
  return static_cast<uint32_t>(std::max<long>(std::lround(points * scale), 0));
}

}  // namespace

ScreenRect to_desktop(std::span<const ScreenInfo> screens, const ScreenRect& rect) {
  return {rect.x, primary_top(screens) - (rect.y + rect.height), rect.width, rect.height};
}

ScreenRect from_desktop(std::span<const ScreenInfo> screens, const ScreenRect& rect) {
  // The flip is its own inverse.
  return to_desktop(screens, rect);
}

std::vector<Monitor> monitors_of(std::span<const ScreenInfo> screens) {
  std::vector<Monitor> monitors;
  for (const auto& screen : screens) {
    const auto frame = to_desktop(screens, screen.frame);
    const auto visible = to_desktop(screens, screen.visible);
    Monitor monitor;
    if (!screen.name.empty()) monitor.name = screen.name;
    monitor.width = pixel_length(frame.width, screen.scale);
    monitor.height = pixel_length(frame.height, screen.scale);
    monitor.x = pixels(frame.x, screen.scale);
    monitor.y = pixels(frame.y, screen.scale);
    monitor.work_area = {pixels(visible.x, screen.scale), pixels(visible.y, screen.scale),
                         pixel_length(visible.width, screen.scale),
                         pixel_length(visible.height, screen.scale)};
    monitor.scale = screen.scale;
    monitors.push_back(std::move(monitor));
  }
  return monitors;
}

bool contains(const Monitor& monitor, double x, double y) {
  // In doubles: the right and bottom edges of a display at the far end of the coordinate range
  // are past what the fields' own types hold.
  const double left = monitor.x;
  const double top = monitor.y;
  return x >= left && x < left + static_cast<double>(monitor.width) && y >= top &&
         y < top + static_cast<double>(monitor.height);
}

DesktopPoint within_reach(std::span<const Monitor> monitors, DesktopPoint corner, double width,
                          double height) {
  if (monitors.empty()) return corner;
  double left = monitors.front().x;
  double top = monitors.front().y;
  double right = left;
  double bottom = top;
  double scale = monitors.front().scale;
  for (const auto& monitor : monitors) {
    left = std::min(left, static_cast<double>(monitor.x));
    top = std::min(top, static_cast<double>(monitor.y));
    right = std::max(right, monitor.x + static_cast<double>(monitor.width));
    bottom = std::max(bottom, monitor.y + static_cast<double>(monitor.height));
    scale = std::max(scale, monitor.scale);
  }
  return {std::clamp(corner.x, left - std::round(width * scale), right),
          std::clamp(corner.y, top - std::round(height * scale), bottom)};
}

std::optional<std::size_t> screen_at(std::span<const ScreenInfo> screens, double x, double y) {
  for (std::size_t i = 0; i < screens.size(); ++i) {
    const auto frame = to_desktop(screens, screens[i].frame);
    if (x >= frame.x && x < frame.x + frame.width && y >= frame.y && y < frame.y + frame.height) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace tarnwick::platform
