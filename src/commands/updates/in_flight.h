#pragma once

#include <atomic>
#include <optional>
#include <utility>

namespace tarnwick::commands::updates {

// Holds an update channel's in-flight flag, taken by one compare-and-set, and clears it on every
// way out: an error, an early answer or an exception. Move-only.
class InFlightGuard {
 public:
  // None when the flag was already set: another operation runs, and nothing may wait for it.
  static std::optional<InFlightGuard> take(std::atomic<bool>& flag) {
    bool expected = false;
    if (!flag.compare_exchange_strong(expected, true)) return std::nullopt;
    return InFlightGuard(flag);
  }
  InFlightGuard(InFlightGuard&& other) noexcept : flag_(std::exchange(other.flag_, nullptr)) {}
  InFlightGuard(const InFlightGuard&) = delete;
  InFlightGuard& operator=(const InFlightGuard&) = delete;
  InFlightGuard& operator=(InFlightGuard&&) = delete;
  ~InFlightGuard() {
    if (flag_ != nullptr) flag_->store(false);
  }

 private:
  explicit InFlightGuard(std::atomic<bool>& flag) : flag_(&flag) {}
  std::atomic<bool>* flag_;
};

}  // namespace tarnwick::commands::updates
