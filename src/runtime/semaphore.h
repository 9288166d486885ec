#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "runtime/blocking_wait.h"

namespace tarnwick::runtime {

// A counting semaphore that grants its permits in the order they were asked for, and whose wait
// can be given up through a stop token (an aborted task must not sit in the queue for ever). A
// wait on a worker leaves its thread to the holders (BlockingWait).
// Thread-safe; share it by reference count between the tasks it limits. Must outlive its permits.
class Semaphore {
 public:
  // Holds one permit; gives it back when destroyed. Movable.
  class Permit {
   public:
    Permit(Permit&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Permit& operator=(Permit&&) = delete;
    Permit(const Permit&) = delete;
    Permit& operator=(const Permit&) = delete;
    ~Permit() {
      if (owner_) owner_->release();
    }

   private:
    friend class Semaphore;
    explicit Permit(Semaphore* owner) : owner_(owner) {}
    Semaphore* owner_;
  };

  explicit Semaphore(std::size_t permits) : available_(permits) {}
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Waits until this caller is first in line and a permit is free; none when `stop` is requested
  // first (the caller then leaves the line).
  std::optional<Permit> acquire(std::stop_token stop = {}) {
    std::unique_lock lock(mutex_);
    const uint64_t ticket = next_ticket_++;
    line_.push_back(ticket);
    const auto ready = [&] { return available_ > 0 && line_.front() == ticket; };
    bool granted = ready();
    if (!granted) {
      // The permits are held by jobs of the runtime, as a rule: this thread is not theirs.
      const BlockingWait waiting;
      granted = changed_.wait(lock, stop, ready);
    }
    std::erase(line_, ticket);
    if (!granted) {
      lock.unlock();
      changed_.notify_all();  // the one behind may be first now
      return std::nullopt;
    }
    --available_;
    lock.unlock();
    changed_.notify_all();
    return Permit(this);
  }

  std::size_t available() const {
    std::lock_guard lock(mutex_);
    return available_;
  }
  // Callers waiting in line. For tests.
  std::size_t waiting() const {
    std::lock_guard lock(mutex_);
    return line_.size();
  }

 private:
  void release() {
    {
      std::lock_guard lock(mutex_);
      ++available_;
    }
    changed_.notify_all();
  }

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  // Guarded by mutex_:
  std::size_t available_;
  uint64_t next_ticket_ = 0;
  std::deque<uint64_t> line_;
};

}  // namespace tarnwick::runtime
