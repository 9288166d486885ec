#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace tarnwick::platform {

// The window server's spaces: the active-space notification and the private functions that make a
// space of its own above the menu bar. The private functions are looked up by name and may be
// missing. Thread-safe; observers run on the thread that reports the change and must only post
// their work.
class Spaces {
 public:
  virtual ~Spaces() = default;

  // Hears every change of the active space, for the rest of the process.
  virtual void observe_active_space(std::function<void()> observer) = 0;

  // The first of `names` that the window server does not export, in their order; none when all are
  // there.
  virtual std::optional<std::string> first_missing(std::span<const std::string_view> names) = 0;
  // REQUIRES: none of the private functions is missing.
  virtual int32_t default_connection() = 0;
  virtual uint64_t create_space(int32_t connection, int32_t options) = 0;
  virtual void set_absolute_level(int32_t connection, uint64_t space, int32_t level) = 0;
  virtual void show_spaces(int32_t connection, std::span<const uint64_t> spaces) = 0;
  virtual void add_windows_to_spaces(int32_t connection, std::span<const int64_t> windows,
                                     std::span<const uint64_t> spaces) = 0;
};

}  // namespace tarnwick::platform
