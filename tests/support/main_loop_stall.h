#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "shell/main_loop.h"

namespace tarnwick::testing {

// Keeps a running main loop busy, as a long window operation would, from construction until
// `release` or destruction. The loop is known to be stalled once the constructor returns; a loop
// that has ended cannot be stalled (std::logic_error).
class MainLoopStall {
 public:
  explicit MainLoopStall(shell::MainLoop& loop);
  MainLoopStall(const MainLoopStall&) = delete;
  MainLoopStall& operator=(const MainLoopStall&) = delete;
  ~MainLoopStall();

  void release();

 private:
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
  };
  std::shared_ptr<Gate> gate_;
};

}  // namespace tarnwick::testing
