#pragma once

#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/screens.h"
#include "shell/windows.h"

namespace tarnwick::shell {

class App;

// Where the windows' places and sizes are kept between launches, in the app data folder.
inline constexpr std::string_view WINDOW_STATE_FILE = ".window-state.json";

// False for the windows that are placed afresh each time they show: "bubble", "notch",
// "onboarding" and "whats-new".
bool keeps_geometry(std::string_view label);

// Puts the place and size saved in `file` back on the windows that keep theirs, the size held to
// what `screens` can show and the place pulled within their reach; a missing or unreadable file,
// or a window it does not name, keeps the declared geometry.
void restore_window_geometry(WindowRegistry& windows, std::span<const platform::ScreenInfo> screens,
                             const std::filesystem::path& file);

// Reads the place and size of each shown window that keeps its geometry from the desktop into the
// registry, as the window manager shows them now: its notice of the last move may still be on its
// way, and a window hidden on the way out is the desktop's no longer. Main thread.
void take_shown_geometry(App& app);

// Saves the place and size of each window that keeps its geometry, as
// {label: {"x", "y", "width", "height"}}.
std::expected<void, std::string> save_window_geometry(const WindowRegistry& windows,
                                                      const std::filesystem::path& file);

}  // namespace tarnwick::shell
