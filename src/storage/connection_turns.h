#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace tarnwick::storage::connection_turns {

// Whose turn it is on the history's one connection. A thread that may wait takes its turn when
// the one before lets go; a thread that must never wait on the history (the main thread) waits only
// while the holder works, and gives up at once once the holder waits on a file another program
// holds, or when it meets such a holder: it would otherwise wait out that holder's busy timeout.
// Thread-safe.
class ConnectionTurns {
 public:
  // One thread's use of the connection; lets go when dropped. Move-only.
  class Turn {
   public:
    Turn(Turn&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (owner_) owner_->release();
    }

   private:
    friend class ConnectionTurns;
    explicit Turn(ConnectionTurns& owner) : owner_(&owner) {}
    ConnectionTurns* owner_;
  };

  // Blocks until the connection is free.
  Turn take();
  // Blocks while the holder works; none as soon as the holder waits on the file.
  std::optional<Turn> take_unless_held_elsewhere();

  // The holder's statement naps before it tries the file, locked by another connection, again.
  // Called on the holder's thread before each nap.
  void holder_waits_on_file();

  // How long after its last nap a holder counts as waiting on the file: longer than any nap of the
  // engine's busy wait, so that a holder still waiting naps again within it, and one that got the
  // file is soon waited for as working.
  static constexpr std::chrono::milliseconds RECENT_NAP{150};

 private:
  void release();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool taken_ = false;  // Guarded by mutex_
  // The holder's last nap on a file held elsewhere; none since it took its turn.
  std::optional<std::chrono::steady_clock::time_point> holder_napped_at_;  // Guarded by mutex_
};

}  // namespace tarnwick::storage::connection_turns
