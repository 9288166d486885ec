#pragma once

#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

namespace tarnwick::audio::recorder {

// The capture thread's one report that the microphone runs (or why it does not).
using ReadinessReport = std::expected<void, std::string>;

namespace detail {
struct ReadinessSlot {
  std::mutex mutex;
  std::condition_variable_any changed;
  // Guarded by mutex:
  std::optional<ReadinessReport> report;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

// The capture thread's end. Dropping it unsent tells the waiter that no report will come.
// Thread-safe against its receiver.
class ReadinessSender {
 public:
  explicit ReadinessSender(std::shared_ptr<detail::ReadinessSlot> slot) : slot_(std::move(slot)) {}
  ReadinessSender(ReadinessSender&&) noexcept = default;
  ReadinessSender& operator=(ReadinessSender&&) noexcept = default;
  ReadinessSender(const ReadinessSender&) = delete;
  ReadinessSender& operator=(const ReadinessSender&) = delete;
  ~ReadinessSender() {
    if (!slot_) return;
    {
      std::lock_guard lock(slot_->mutex);
      slot_->sender_gone = true;
    }
    slot_->changed.notify_all();
  }

  // False when the waiter has already given up.
  bool send(ReadinessReport report) {
    {
      std::lock_guard lock(slot_->mutex);
      if (slot_->receiver_gone) return false;
      slot_->report = std::move(report);
    }
    slot_->changed.notify_all();
    return true;
  }

 private:
  std::shared_ptr<detail::ReadinessSlot> slot_;
};

// The starter's end. Dropping it tells the sender that nobody waits any more. Thread-safe
// against its sender.
class ReadinessReceiver {
 public:
  explicit ReadinessReceiver(std::shared_ptr<detail::ReadinessSlot> slot)
      : slot_(std::move(slot)) {}
  ReadinessReceiver(ReadinessReceiver&&) noexcept = default;
  ReadinessReceiver& operator=(ReadinessReceiver&&) noexcept = default;
  ReadinessReceiver(const ReadinessReceiver&) = delete;
  ReadinessReceiver& operator=(const ReadinessReceiver&) = delete;
  ~ReadinessReceiver() {
    if (!slot_) return;
    std::lock_guard lock(slot_->mutex);
    slot_->receiver_gone = true;
  }

  // The report; nullopt when the sender went away without one or `give_up` was requested first.
  std::optional<ReadinessReport> wait(std::stop_token give_up) {
    std::unique_lock lock(slot_->mutex);
    slot_->changed.wait(lock, give_up, [&] { return slot_->report || slot_->sender_gone; });
    return std::move(slot_->report);
  }

 private:
  std::shared_ptr<detail::ReadinessSlot> slot_;
};

inline std::pair<ReadinessSender, ReadinessReceiver> make_readiness_channel() {
  auto slot = std::make_shared<detail::ReadinessSlot>();
  return {ReadinessSender(slot), ReadinessReceiver(slot)};
}

}  // namespace tarnwick::audio::recorder
