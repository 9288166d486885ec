#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/screens.h"

namespace tarnwick::platform {

// The displays as an in-process stand-in: one plain 1920 x 1080 display without a notch until a
// test or a headless run replaces them. Thread-safe.
class StandInScreens final : public Screens {
 public:
  StandInScreens();

  std::vector<ScreenInfo> screens() const override;
  std::optional<ScreenInfo> main_screen() const override;
  void observe_changes(std::function<void()> observer) override;

  // Replaces the displays, as plugging, unplugging or rearranging them would, and tells the
  // observers. `main` indexes `screens`; none: the first display, or no main display without one.
  void set(std::vector<ScreenInfo> screens, std::optional<std::size_t> main = std::nullopt);

 private:
  mutable std::mutex mutex_;
  std::vector<ScreenInfo> screens_;
  std::optional<std::size_t> main_;
  std::vector<std::function<void()>> observers_;
};

}  // namespace tarnwick::platform
