#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <utility>

namespace tarnwick::runtime {

struct PoisonedLock {
  static constexpr const char* MESSAGE = "poisoned lock: another task failed inside";
};

// A mutex that owns its value and becomes unusable for good when a holder leaves by an
// exception: the value may be half-updated, so nobody may see it again. Thread-safe.
template <typename T>
class PoisoningMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_on_entry_(other.exceptions_on_entry_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ && std::uncaught_exceptions() > exceptions_on_entry_) owner_->poisoned_ = true;
    }

    T& operator*() { return owner_->value_; }
    T* operator->() { return &owner_->value_; }

   private:
    friend class PoisoningMutex;
    explicit Guard(PoisoningMutex& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_on_entry_(std::uncaught_exceptions()) {}

    PoisoningMutex* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_on_entry_;
  };

  PoisoningMutex() = default;
  explicit PoisoningMutex(T value) : value_(std::move(value)) {}

  [[nodiscard]] std::expected<Guard, PoisonedLock> lock() {
    Guard guard(*this);
    if (poisoned_) return std::unexpected(PoisonedLock{});
    return guard;
  }

  bool is_poisoned() {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

  void poison_for_testing() {
    std::lock_guard lock(mutex_);
    poisoned_ = true;
  }

 private:
  std::mutex mutex_;
  T value_{};
  bool poisoned_ = false;  // guarded by mutex_
};

}  // namespace tarnwick::runtime
