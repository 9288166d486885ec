#pragma once

#include <span>

#include "platform/monitors.h"
#include "platform/screens.h"
#include "shell/window_pixels.h"
#include "shell/windows.h"

namespace tarnwick::shell {

// Where the windows' places and sizes from outside (a page, the saved geometry) are kept to what
// the displays can show, so that nothing further down meets a window no display could hold.

// Puts `window`'s outer corner at the pixel corner `at`, where a display shows it: pulled onto
// the nearest display's work area as platform::onto_work_area does for a window of its size.
void place_within_reach(std::span<const platform::ScreenInfo> screens, WindowState& window,
                        PixelPosition at);

// Gives `window` the size `size`, held to what `screens` can show as platform::within_displays
// does, and never below the window's own minimum: the window system holds it there anyway, and
// the registry is to say what the window shows.
void size_within_displays(std::span<const platform::ScreenInfo> screens, WindowState& window,
                          platform::WindowSize size);

}  // namespace tarnwick::shell
