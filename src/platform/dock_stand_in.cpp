/*
 * Records accepted activation policies under a mutex, with an optional single refusal consumed by
 * the next request.
 */
#include "platform/dock_stand_in.h"

#include <utility>

namespace tarnwick::platform {

std::expected<void, std::string> StandInDock::set_activation_policy(ActivationPolicy policy) {
  std::lock_guard lock(mutex_);
  // The refusal is spent on this one request and leaves history untouched.
  if (refusal_) {
    auto message = std::move(*refusal_);
    refusal_.reset();
    return std::unexpected(std::move(message));
  }
  history_.push_back(policy);
  return {};
}

std::optional<ActivationPolicy> StandInDock::policy() const {
  std::lock_guard lock(mutex_);
  if (history_.empty()) return std::nullopt;
  return history_.back();
}

std::vector<ActivationPolicy> StandInDock::history() const {
  std::lock_guard lock(mutex_);
  return history_;
}

void StandInDock::refuse_next(std::string message) {
  std::lock_guard lock(mutex_);
  refusal_ = std::move(message);
}

}  // namespace tarnwick::platform
