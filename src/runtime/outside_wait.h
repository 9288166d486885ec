#pragma once

#include "runtime/blocking_wait.h"

namespace tarnwick::runtime {

// Marks the calling thread, for the scope of one wait on something outside the process (an
// answer from a server), as waiting rather than working (a BlockingWait): on a thread of the
// runtime's pools, jobs queued behind it get threads of their own however many such waits are in
// progress, and `cancelled` turns true as soon as the pool shuts down, so that quitting never
// waits for a server. On any other thread, or inside another wait of the same thread, it changes
// nothing. One per wait, on the waiting thread.
class OutsideWait {
 public:
  // True once the pool of the waiting thread is shutting down; never true off the pools.
  bool cancelled() const;

 private:
  BlockingWait waiting_;
};

}  // namespace tarnwick::runtime
