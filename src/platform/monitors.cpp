#include "platform/monitors.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The rectangle that holds every display, in desktop physical pixels, with the scales among them.
struct BoundingBox {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  double smallest_scale = 1;
  double largest_scale = 1;
};

// REQUIRES: `monitors` is not empty.
BoundingBox bounding_box(std::span<const Monitor> monitors) {
  const auto& first = monitors.front();
  const double left = first.x;
  const double top = first.y;
  BoundingBox box{left, top, left, top, first.scale, first.scale};
  for (const auto& monitor : monitors) {
    box.left = std::min(box.left, static_cast<double>(monitor.x));
    box.top = std::min(box.top, static_cast<double>(monitor.y));
    box.right = std::max(box.right, monitor.x + static_cast<double>(monitor.width));
    box.bottom = std::max(box.bottom, monitor.y + static_cast<double>(monitor.height));
    box.smallest_scale = std::min(box.smallest_scale, monitor.scale);
    box.largest_scale = std::max(box.largest_scale, monitor.scale);
  }
  return box;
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

std::optional<WorkAreaPlace> place_on_work_area(std::span<const Monitor> monitors,
                                                DesktopPoint corner, double width, double height) {
  if (std::isnan(corner.x)) corner.x = 0;
  if (std::isnan(corner.y)) corner.y = 0;
  std::optional<WorkAreaPlace> best;
  double least = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const auto& monitor = monitors[i];
    // In doubles: a work area left of or above the origin has a negative corner.
    const double left = monitor.work_area.x;
    const double top = monitor.work_area.y;
    const double work_width = monitor.work_area.width;
    const double work_height = monitor.work_area.height;
    // Zero first: a side that is not a number counts as none too.
    const auto pixels = [&](double points) {
      return std::round(std::max(0.0, points) * monitor.scale);
    };
    const double window_width = pixels(width);
    const double window_height = pixels(height);
    const double grip_width = std::min({window_width, pixels(GRIP_WIDTH), work_width});
    const double grip_height = std::min({window_height, pixels(GRIP_HEIGHT), work_height});
    // The grip never exceeds the window or the work area, so neither range is empty.
    const DesktopPoint held{
        std::clamp(corner.x, left + grip_width - window_width, left + work_width - grip_width),
        std::clamp(corner.y, top, top + work_height - grip_height)};
    // Far outside, the squares of the distances are past what a double holds; hypot is not.
    const double move = std::hypot(held.x - corner.x, held.y - corner.y);
    if (!best || move < least) {
      least = move;
      best = WorkAreaPlace{held, i};
    }
  }
  return best;
}

DesktopPoint onto_work_area(std::span<const Monitor> monitors, DesktopPoint corner, double width,
                            double height) {
  const auto place = place_on_work_area(monitors, corner, width, height);
  return place ? place->corner : corner;
}

WindowSize within_displays(std::span<const Monitor> monitors, WindowSize size) {
  WindowSize largest{MAX_WINDOW_SIDE, MAX_WINDOW_SIDE};
  if (!monitors.empty()) {
    const auto box = bounding_box(monitors);
    largest.width = std::min(largest.width, (box.right - box.left) / box.smallest_scale);
    largest.height = std::min(largest.height, (box.bottom - box.top) / box.smallest_scale);
  }
  // The smaller first, then the larger: a side that is not a number ends as one point.
  const auto held = [](double side, double most) { return std::max(1.0, std::min(side, most)); };
  return {held(size.width, largest.width), held(size.height, largest.height)};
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
