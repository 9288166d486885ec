#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/screens.h"

namespace tarnwick::platform {

// A display as the desktop shell reports it: physical pixels in desktop coordinates (origin at the
// top-left corner of the primary display, y growing downward).
struct Monitor {
  std::optional<std::string> name;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
  struct {
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
  } work_area;
  double scale = 1;
};

// The displays of `screens` as monitors, in the same order.
std::vector<Monitor> monitors_of(std::span<const ScreenInfo> screens);

// Whether the desktop point (x, y), in physical pixels, lies on `monitor`: from its left edge
// inclusive to its right edge exclusive, and likewise from top to bottom.
bool contains(const Monitor& monitor, double x, double y);

// A point in desktop physical pixels.
struct DesktopPoint {
  double x = 0;
  double y = 0;
  bool operator==(const DesktopPoint&) const = default;
};

// How much of a window must lie on a display's work area for the user to take hold of it, in
// logical points: its top edge (where a title bar is) and this much below it, over this much of
// its width.
inline constexpr double GRIP_WIDTH = 100;
inline constexpr double GRIP_HEIGHT = 40;

// The top-left corner `corner` (desktop physical pixels) of a window `width` x `height` logical
// points large, where a display shows the window: kept exactly while the window's top edge lies
// on a display's work area with a grip of it (GRIP_WIDTH x GRIP_HEIGHT, or the whole window where
// it is smaller) on that work area; otherwise moved the least way that brings it so onto a
// display, sized in that display's scale (the first of them when two are as near). No corner of
// the displays' bounding box counts: where displays are set diagonally, those corners lie on none.
// With no display known the corner stays as it is. A side below zero or not a number counts as
// none, a coordinate that is not a number as zero.
DesktopPoint onto_work_area(std::span<const Monitor> monitors, DesktopPoint corner, double width,
                            double height);

// Where `onto_work_area` places the window, with the index of the display it places it on (whose
// scale the window takes there); none with no display known.
struct WorkAreaPlace {
  DesktopPoint corner;
  std::size_t display = 0;
};
std::optional<WorkAreaPlace> place_on_work_area(std::span<const Monitor> monitors,
                                                DesktopPoint corner, double width, double height);

// A window's size in logical points.
struct WindowSize {
  double width = 0;
  double height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The longest side of a window that any window system takes: X11 carries sizes in 16 bits, signed
// where they become positions, and GTK in an int.
inline constexpr double MAX_WINDOW_SIDE = 32767;

// `size` held to what `monitors` can show: each side at least one point and at most the extent of
// their bounding box, counted in the points of the smallest scale among them (a window may span
// displays), and never beyond MAX_WINDOW_SIDE. With no display known, that ceiling alone holds.
// A side that is not a number becomes one point.
WindowSize within_displays(std::span<const Monitor> monitors, WindowSize size);

// `rect` (global coordinates, y up) in desktop logical points (y down from the primary display's
// top edge), and back.
ScreenRect to_desktop(std::span<const ScreenInfo> screens, const ScreenRect& rect);
ScreenRect from_desktop(std::span<const ScreenInfo> screens, const ScreenRect& rect);

// The index of the display whose frame holds the desktop point (x, y) in logical points.
std::optional<std::size_t> screen_at(std::span<const ScreenInfo> screens, double x, double y);

}  // namespace tarnwick::platform
