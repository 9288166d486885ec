#pragma once

#include <thread>

namespace tarnwick::runtime {

// Marks the calling thread, for the scope of one blocking wait, as waiting rather than working.
// On a thread of the runtime's pools the thread steps out of its pool's count meanwhile, and the
// pool starts another thread for the jobs queued behind it: a job that waits for other jobs of its
// own pool (a task it joins, a permit another task holds, a value another job sends) never keeps
// them from a thread, however many such waits are in progress. The pool's cap then bounds the
// threads at work, not those that wait; a thread that finds the cap reached when its wait ends
// leaves the pool once its job is over. On any other thread, or inside another wait of the same
// thread, it changes nothing. One per wait, on the waiting thread; it may be made with a lock
// held, since the pools take no other lock while they hold their own.
//
// Every wait of the runtime's one-shots, channels, task sets and semaphores makes one; code that
// waits by other means for work that may be queued on its own pool makes its own.
class BlockingWait {
 public:
  BlockingWait();
  BlockingWait(const BlockingWait&) = delete;
  BlockingWait& operator=(const BlockingWait&) = delete;
  ~BlockingWait();

 private:
  bool stepped_out_;
  std::thread handle_;  // the pool's handle of this thread while it stepped out
};

}  // namespace tarnwick::runtime
