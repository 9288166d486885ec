/*
 * Keeps spaces in a map by id, names marked missing and active-space observers, all under one
 * mutex; the space calls change only map entries and ignore the connection.
 */
#include "platform/spaces_stand_in.h"

namespace tarnwick::platform {

void StandInSpaces::observe_active_space(std::function<void()> observer) {
  std::lock_guard lock(mutex_);
  observers_.push_back(std::move(observer));
}

std::optional<std::string> StandInSpaces::first_missing(std::span<const std::string_view> names) {
  std::lock_guard lock(mutex_);
  for (const auto name : names) {
    // The transparent comparator lets a string_view be looked up without making a string.
    if (missing_.contains(name)) return std::string(name);
  }
  return std::nullopt;
}

int32_t StandInSpaces::default_connection() { return 1; }

uint64_t StandInSpaces::create_space(int32_t, int32_t) {
  std::lock_guard lock(mutex_);
  // Ids start at 100 and only grow, so none is reused.
  const auto id = next_space_++;
  spaces_[id] = Space{};
  return id;
}

void StandInSpaces::set_absolute_level(int32_t, uint64_t space, int32_t level) {
  std::lock_guard lock(mutex_);
  // An unknown space id is ignored, here and in show_spaces and add_windows_to_spaces.
  if (auto it = spaces_.find(space); it != spaces_.end()) it->second.level = level;
}

void StandInSpaces::show_spaces(int32_t, std::span<const uint64_t> spaces) {
  std::lock_guard lock(mutex_);
  for (const auto space : spaces) {
    if (auto it = spaces_.find(space); it != spaces_.end()) it->second.shown = true;
  }
}

void StandInSpaces::add_windows_to_spaces(int32_t, std::span<const int64_t> windows,
                                          std::span<const uint64_t> spaces) {
  std::lock_guard lock(mutex_);
  for (const auto space : spaces) {
    auto it = spaces_.find(space);
    if (it == spaces_.end()) continue;
    // Windows are appended per space; a window added twice appears twice.
    it->second.windows.insert(it->second.windows.end(), windows.begin(), windows.end());
  }
}

void StandInSpaces::change_active_space() {
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard lock(mutex_);
    // Observers run outside the lock, so one may call back into this object.
    observers = observers_;
  }
  for (const auto& observer : observers) observer();
}

void StandInSpaces::remove_function(std::string name) {
  std::lock_guard lock(mutex_);
  // Removing a name twice is the same as removing it once.
  missing_.insert(std::move(name));
}

std::map<uint64_t, StandInSpaces::Space> StandInSpaces::spaces() const {
  std::lock_guard lock(mutex_);
  return spaces_;
}

}  // namespace tarnwick::platform
