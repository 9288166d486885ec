#pragma once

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

  // The holder's statement began to wait on the file, locked by another connection. Called on the
  // holder's thread.
  void holder_waits_on_file();

 private:
  void release();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool taken_ = false;           // Guarded by mutex_
  bool holder_waiting_ = false;  // Guarded by mutex_
};

}  // namespace tarnwick::storage::connection_turns
