/*
 * Records each requested pane under one mutex, unless a failure was armed with fail_next_open.
 */
#include "platform/privacy_settings_recording.h"

#include <utility>

namespace tarnwick::platform {

std::expected<void, std::string> RecordingPrivacySettings::open(PrivacyPane pane) {
  std::lock_guard lock(mutex_);
  // The armed failure is used up by this one call, and a failed open is not recorded.
  if (auto failure = std::exchange(next_failure_, std::nullopt)) {
    return std::unexpected(std::move(*failure));
  }
  opened_.push_back(pane);
  return {};
}

std::vector<PrivacyPane> RecordingPrivacySettings::opened() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

void RecordingPrivacySettings::fail_next_open(std::string message) {
  std::lock_guard lock(mutex_);
  next_failure_ = std::move(message);
}

}  // namespace tarnwick::platform
