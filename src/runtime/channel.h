#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "runtime/blocking_wait.h"

namespace tarnwick::runtime {

// Single-value hand-over between two threads. The sender side may be dropped without sending
// (for example when the main loop discards a posted job); the receiver then sees `nullopt`. A
// receiver on a worker leaves its thread to the sender meanwhile (BlockingWait).
// A receiver that waits on something else at the same time passes `settled_token()` to that wait:
// it is stopped once the value was sent or the sender dropped.
template <typename T>
class OneShot {
 public:
  class Sender;
  class Receiver;

  static std::pair<Sender, Receiver> make() {
    auto slot = std::make_shared<Slot>();
    return {Sender(slot), Receiver(slot)};
  }

 private:
  struct Slot {
    std::mutex mutex;
    std::condition_variable_any ready;
    std::optional<T> value;
    bool closed = false;
    std::stop_source settled;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) noexcept = default;
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    void send(T value) {
      if (!slot_) return;
      {
        std::lock_guard lock(slot_->mutex);
        slot_->value = std::move(value);
        slot_->closed = true;
      }
      slot_->ready.notify_all();
      slot_->settled.request_stop();
      slot_.reset();
    }

   private:
    void close() {
      if (!slot_) return;
      {
        std::lock_guard lock(slot_->mutex);
        slot_->closed = true;
      }
      slot_->ready.notify_all();
      slot_->settled.request_stop();
      slot_.reset();
    }
    std::shared_ptr<Slot> slot_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<Slot> slot) : slot_(std::move(slot)) {}

    // Stopped once the sender has sent or was dropped; recv() then returns at once.
    std::stop_token settled_token() const { return slot_->settled.get_token(); }
    bool is_settled() const { return slot_->settled.stop_requested(); }

    // Waits for the value; nullopt when the sender was dropped unsent.
    std::optional<T> recv() {
      std::unique_lock lock(slot_->mutex);
      if (!slot_->closed) {
        const BlockingWait waiting;
        slot_->ready.wait(lock, [&] { return slot_->closed; });
      }
      return std::move(slot_->value);
    }

    // As recv(), but gives up (nullopt) when `stop` is requested.
    std::optional<T> recv(std::stop_token stop) {
      std::unique_lock lock(slot_->mutex);
      if (!slot_->closed) {
        const BlockingWait waiting;
        if (!slot_->ready.wait(lock, stop, [&] { return slot_->closed; })) return std::nullopt;
      }
      return std::move(slot_->value);
    }

    // As recv(), but gives up (nullopt) after `timeout`.
    template <typename Rep, typename Period>
    std::optional<T> recv_for(std::chrono::duration<Rep, Period> timeout) {
      std::unique_lock lock(slot_->mutex);
      if (!slot_->closed) {
        const BlockingWait waiting;
        if (!slot_->ready.wait_for(lock, timeout, [&] { return slot_->closed; })) {
          return std::nullopt;
        }
      }
      return std::move(slot_->value);
    }

   private:
    std::shared_ptr<Slot> slot_;
  };
};

// Unbounded multi-producer queue. `close()` (or the destructor of the last sender handle, for
// callers that wrap it) ends the stream: receivers drain what is queued, then get nullopt. A
// receiver on a worker leaves its thread to the senders meanwhile (BlockingWait). Thread-safe.
template <typename T>
class Channel {
 public:
  // Returns false when the channel is closed; the value is dropped.
  bool send(T value) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      queue_.push_back(std::move(value));
    }
    ready_.notify_one();
    return true;
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

  // The next value; nullopt once the channel is closed and drained, or when `stop` is requested.
  std::optional<T> recv(std::stop_token stop = {}) {
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return closed_ || !queue_.empty(); };
    if (!ready()) {
      const BlockingWait waiting;
      if (!ready_.wait(lock, stop, ready)) return std::nullopt;
    }
    if (queue_.empty()) return std::nullopt;
    T value = std::move(queue_.front());
    queue_.pop_front();
    return value;
  }

  std::optional<T> try_recv() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    T value = std::move(queue_.front());
    queue_.pop_front();
    return value;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<T> queue_;
  bool closed_ = false;
};

}  // namespace tarnwick::runtime
