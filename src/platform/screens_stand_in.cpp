/*
 * Keeps the displays, a main index and observers under one mutex; set swaps the displays and then
 * calls the observers.
 */
#include "platform/screens_stand_in.h"

namespace tarnwick::platform {

StandInScreens::StandInScreens()
    : screens_{ScreenInfo{
          .name = "Stand-in Display", .frame = {0, 0, 1920, 1080}, .visible = {0, 0, 1920, 1055}}} {
}

std::vector<ScreenInfo> StandInScreens::screens() const {
  std::lock_guard lock(mutex_);
  return screens_;
}

std::optional<ScreenInfo> StandInScreens::main_screen() const {
  std::lock_guard lock(mutex_);
  // No main index means the first display; an index past the end, or an empty list, gives none.
  const std::size_t index = main_.value_or(0);
  if (index >= screens_.size()) return std::nullopt;
  return screens_[index];
}

void StandInScreens::observe_changes(std::function<void()> observer) {
  std::lock_guard lock(mutex_);
  observers_.push_back(std::move(observer));
}

void StandInScreens::set(std::vector<ScreenInfo> screens, std::optional<std::size_t> main) {
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard lock(mutex_);
    screens_ = std::move(screens);
    main_ = main;
    // Observers are copied under the lock and called after it is released, so one may call
    // screens() without deadlock.
    observers = observers_;
  }
  for (const auto& observer : observers) observer();
}

}  // namespace tarnwick::platform
