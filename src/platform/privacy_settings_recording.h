#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/privacy_settings.h"

namespace tarnwick::platform {

// Privacy settings that only remember which panes were asked for, for tests and headless runs,
// where there is no desktop to show them. Thread-safe.
class RecordingPrivacySettings final : public PrivacySettings {
 public:
  std::expected<void, std::string> open(PrivacyPane pane) override;

  std::vector<PrivacyPane> opened() const;
  // The next opening fails with `message`.
  void fail_next_open(std::string message);

 private:
  mutable std::mutex mutex_;
  // Guarded by mutex_:
  std::vector<PrivacyPane> opened_;
  std::optional<std::string> next_failure_;
};

}  // namespace tarnwick::platform
