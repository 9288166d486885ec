#pragma once

#include <expected>
#include <string>

#include "shell/config.h"
#include "shell/displays.h"

namespace tarnwick::shell {
class App;
}

// The windows that are created on demand and placed once: the setup wizard and the release notes.
namespace tarnwick::services::window_placement {

struct Position {
  double x = 0;
  double y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// In logical points: centred horizontally for a window `width` wide, its top at 18 % of the
// display's height but never closer than 48 points to the top. The display's own origin is not
// added.
Position upper_centre(const shell::Display& display, double width);

// Brings the window `config.label` forward when it exists (visible, focused, and back on top when
// `config` asks for that), without moving it. Otherwise creates it from `config` and, when the
// primary display is known, moves it to `upper_centre`. Main thread. Fails with the shell's text.
std::expected<void, std::string> show_or_create(shell::App& app, const shell::WindowConfig& config);

}  // namespace tarnwick::services::window_placement
