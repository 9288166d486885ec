/*
 * Appends each requested target under the mutex and always succeeds; opened() returns a copy taken
 * under that same lock.
 */
#include "platform/opener_recording.h"

namespace tarnwick::platform {

std::expected<void, std::string> RecordingOpener::open(std::string_view target) {
  std::lock_guard lock(mutex_);
  opened_.emplace_back(target);
  return {};
}

std::vector<std::string> RecordingOpener::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

}  // namespace tarnwick::platform
