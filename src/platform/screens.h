#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::platform {

// A rectangle in the system's global screen coordinates: logical points, origin at the bottom-left
// corner of the primary display, y growing upward.
struct ScreenRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// An auxiliary top area beside the camera housing.
struct EarArea {
  double width = 0;
  double height = 0;
  bool operator==(const EarArea&) const = default;
};

// One display as the system reports it.
struct ScreenInfo {
  std::string name = {};
  ScreenRect frame;
  ScreenRect visible;  // the frame without the menu bar and the Dock
  double scale = 1;    // backing scale factor
  double inset = 0;    // safe-area top inset
  std::optional<EarArea> left_ear = std::nullopt;
  std::optional<EarArea> right_ear = std::nullopt;
  bool operator==(const ScreenInfo&) const = default;
};

// The displays and their changes. Thread-safe; observers run on the thread that reports the change
// and must only post their work.
class Screens {
 public:
  virtual ~Screens() = default;

  // In the system's order; the first is the primary display.
  virtual std::vector<ScreenInfo> screens() const = 0;
  // The display with the keyboard focus; none when no display is known.
  virtual std::optional<ScreenInfo> main_screen() const = 0;
  // Hears every change of the screen configuration, for the rest of the process.
  virtual void observe_changes(std::function<void()> observer) = 0;
};

}  // namespace tarnwick::platform
