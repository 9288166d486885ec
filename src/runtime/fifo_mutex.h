#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tarnwick::runtime {

// A mutex that hands the lock over in arrival order, for waits that may hold it across network
// requests (the token renewal): nobody queued behind it can be overtaken indefinitely.
// Thread-safe. Use with std::lock_guard / std::unique_lock.
class FifoMutex {
 public:
  void lock() {
    std::unique_lock guard(mutex_);
    const uint64_t ticket = next_ticket_++;
    turn_changed_.wait(guard, [&] { return ticket == serving_; });
  }

  bool try_lock() {
    std::lock_guard guard(mutex_);
    if (next_ticket_ != serving_) return false;
    ++next_ticket_;
    return true;
  }

  // True once `waiters` lock calls beyond the holder have taken their tickets. For tests.
  bool try_lock_would_queue_for_testing(uint64_t waiters) {
    std::lock_guard guard(mutex_);
    return next_ticket_ - serving_ >= waiters + 1;
  }

  void unlock() {
    {
      std::lock_guard guard(mutex_);
      ++serving_;
    }
    turn_changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  uint64_t next_ticket_ = 0;
  uint64_t serving_ = 0;
};

}  // namespace tarnwick::runtime
