#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/opener.h"

namespace tarnwick::platform {

// An opener that only remembers what it was asked to open, for tests and headless runs.
// Thread-safe.
class RecordingOpener final : public Opener {
 public:
  std::expected<void, std::string> open(std::string_view target) override;

  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;  // guarded by mutex_
};

}  // namespace tarnwick::platform
