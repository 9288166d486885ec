/*
 * Hands out turns on one connection under a mutex and a condition variable. `take` waits until no
 * turn is out. `take_unless_held_elsewhere` also gives up while the holder napped within
 * RECENT_NAP. Naps and releases wake every waiter, so each rechecks its own condition.
 */
#include "storage/connection_turns.h"

namespace tarnwick::storage::connection_turns {

ConnectionTurns::Turn ConnectionTurns::take() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !taken_; });
  taken_ = true;
  holder_napped_at_.reset();
  return Turn(*this);
}

std::optional<ConnectionTurns::Turn> ConnectionTurns::take_unless_held_elsewhere() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!taken_) break;
    // Example: a holder whose last nap was 40 ms ago gives none at once; one whose last nap was
    // 200 ms ago is waited for as working.
    if (holder_napped_at_ && std::chrono::steady_clock::now() - *holder_napped_at_ < RECENT_NAP) {
      return std::nullopt;
    }
    // Woken by a nap or a release; the time-out sees a holder whose naps have ended.
    changed_.wait_for(lock, RECENT_NAP);
  }
  taken_ = true;
  holder_napped_at_.reset();
  return Turn(*this);
}

void ConnectionTurns::holder_waits_on_file() {
  {
    std::lock_guard lock(mutex_);
    // With no turn out there is no holder whose nap could matter, so nothing is recorded or woken.
    if (!taken_) return;
    holder_napped_at_ = std::chrono::steady_clock::now();
  }
  changed_.notify_all();
}

void ConnectionTurns::release() {
  {
    std::lock_guard lock(mutex_);
    taken_ = false;
    holder_napped_at_.reset();
  }
  changed_.notify_all();
}

}  // namespace tarnwick::storage::connection_turns
