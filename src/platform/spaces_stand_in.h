#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/spaces.h"

namespace tarnwick::platform {

// The window server's spaces as an in-process stand-in: every private function is there unless a
// test removes it, and the spaces only remember their level and windows. Thread-safe.
class StandInSpaces final : public Spaces {
 public:
  void observe_active_space(std::function<void()> observer) override;
  std::optional<std::string> first_missing(std::span<const std::string_view> names) override;
  int32_t default_connection() override;
  uint64_t create_space(int32_t connection, int32_t options) override;
  void set_absolute_level(int32_t connection, uint64_t space, int32_t level) override;
  void show_spaces(int32_t connection, std::span<const uint64_t> spaces) override;
  void add_windows_to_spaces(int32_t connection, std::span<const int64_t> windows,
                             std::span<const uint64_t> spaces) override;

  // Switches the active space, as the user would, and tells the observers.
  void change_active_space();
  void remove_function(std::string name);

  struct Space {
    int32_t level = 0;
    bool shown = false;
    std::vector<int64_t> windows;  // in the order they were added
  };
  std::map<uint64_t, Space> spaces() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> observers_;
  std::set<std::string, std::less<>> missing_;
  std::map<uint64_t, Space> spaces_;
  uint64_t next_space_ = 100;
};

}  // namespace tarnwick::platform
