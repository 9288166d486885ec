#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dock.h"

namespace tarnwick::platform {

// Linux desktops have no activation policy: the stand-in remembers every policy it was given, so
// headless runs and tests can see whether the app would have had a Dock icon. A refusal can be
// injected for the next request. Thread-safe.
class StandInDock final : public Dock {
 public:
  std::expected<void, std::string> set_activation_policy(ActivationPolicy policy) override;

  // The policy last set, none before the first request.
  std::optional<ActivationPolicy> policy() const;
  // Every accepted request, oldest first.
  std::vector<ActivationPolicy> history() const;
  // The next request fails with `message` and changes nothing.
  void refuse_next(std::string message);

 private:
  mutable std::mutex mutex_;
  // Guarded by mutex_:
  std::vector<ActivationPolicy> history_;
  std::optional<std::string> refusal_;
};

}  // namespace tarnwick::platform
