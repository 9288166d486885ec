#include "storage/connection_turns.h"

namespace tarnwick::storage::connection_turns {

ConnectionTurns::Turn ConnectionTurns::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !taken_; });
  taken_ = true;
  holder_waiting_ = false;
  return Turn(*this);
}

std::optional<ConnectionTurns::Turn> ConnectionTurns::take_unless_held_elsewhere() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !taken_ || holder_waiting_; });
  if (taken_) return std::nullopt;
  taken_ = true;
  holder_waiting_ = false;
  return Turn(*this);
}

void ConnectionTurns::holder_waits_on_file() {
  {
    std::lock_guard lock(mutex_);
    if (!taken_ || holder_waiting_) return;
    holder_waiting_ = true;
  }
  changed_.notify_all();
}

void ConnectionTurns::release() {
  {
    std::lock_guard lock(mutex_);
    taken_ = false;
    holder_waiting_ = false;
  }
  changed_.notify_all();
}

}  // namespace tarnwick::storage::connection_turns
