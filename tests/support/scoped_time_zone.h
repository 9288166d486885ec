#pragma once

#include <optional>
#include <string>

namespace tarnwick::testing {

// Sets the process's local time zone (TZ) for its lifetime and restores the previous one after.
// Not thread-safe: the time zone is process-wide.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone);
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone();

 private:
  std::optional<std::string> saved_;
};

}  // namespace tarnwick::testing
