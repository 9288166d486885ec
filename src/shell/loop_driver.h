#pragma once

#include <functional>

namespace tarnwick::shell {

// The desktop's own event loop, when the main thread must run one (a windowed backend): the
// shell's main-loop jobs then run inside it. Without a driver the main loop waits on its queue.
class LoopDriver {
 public:
  virtual ~LoopDriver() = default;
  // Runs the desktop's loop on the calling thread until `stop`; calls `drain` on that thread
  // soon after each `wake`, and once at the start.
  virtual void run(std::function<void()> drain) = 0;
  // Thread-safe.
  virtual void wake() = 0;
  // Thread-safe.
  virtual void stop() = 0;
};

}  // namespace tarnwick::shell
