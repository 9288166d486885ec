#pragma once

#include <thread>

namespace tarnwick::runtime {

// Marks the calling thread, for the scope of one wait on something outside the process (an
// answer from a server), as waiting rather than working. On a thread of the runtime's pools the
// thread steps out of its pool's count meanwhile, so that jobs queued behind it get threads of
// their own however many such waits are in progress, and `cancelled` turns true as soon as the
// pool shuts down, so that quitting never waits for a server. On any other thread, or inside
// another wait of the same thread, it changes nothing. One per wait, on the waiting thread.
class OutsideWait {
 public:
  OutsideWait();
  OutsideWait(const OutsideWait&) = delete;
  OutsideWait& operator=(const OutsideWait&) = delete;
  ~OutsideWait();

  // True once the pool of the waiting thread is shutting down; never true off the pools.
  bool cancelled() const;

 private:
  bool stepped_out_;
  std::thread handle_;  // the pool's handle of this thread while it stepped out
};

}  // namespace tarnwick::runtime
