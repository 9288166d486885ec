#pragma once

#include <span>

#include "platform/screens.h"
#include "shell/windows.h"

namespace tarnwick::shell {

// A window corner in the physical pixels of the desktop (origin at the top-left corner of the
// primary display, y growing downward): the unit in which the pages read and set a window's
// position, the displays report their frames and work areas, and the companion bar's corner is
// saved. The registry keeps logical points; these convert between the two.
struct PixelPosition {
  double x = 0;
  double y = 0;
  bool operator==(const PixelPosition&) const = default;
};

// The scale of the display the window is on (the one holding its centre, else the one holding
// most of it), else of the primary display, else 1.
double window_scale(std::span<const platform::ScreenInfo> screens, const WindowState& window);

// The window's outer top-left corner in pixels, by the scale of the display holding that corner
// (`window_scale` when none does).
PixelPosition physical_position(std::span<const platform::ScreenInfo> screens,
                                const WindowState& window);

// The logical corner, in points, of a window of `window` put at the pixel corner `at`: by the
// scale of the display whose pixel rectangle holds `at` (`window_scale` when none does). The
// inverse of `physical_position`: a corner read and set back leaves the window where it was.
PixelPosition logical_position(std::span<const platform::ScreenInfo> screens,
                               const WindowState& window, PixelPosition at);

}  // namespace tarnwick::shell
