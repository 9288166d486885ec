#pragma once

#include <functional>

#include "runtime/thread_pool.h"

namespace tarnwick::runtime {

// The app's async runtime: `spawn` runs tasks (commands, sessions, sync and warm-up), and
// `spawn_blocking` runs the short blocking jobs (paste, hashing, WAV repair, file clean-up) so that
// they never starve the tasks. Thread-safe; owned by the shell application.
class Runtime {
 public:
  Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Both return false when the runtime is shutting down and the job was dropped.
  bool spawn(ThreadPool::Job task) { return workers_.submit(std::move(task)); }
  bool spawn_blocking(ThreadPool::Job job) { return blocking_.submit(std::move(job)); }

  // Runs what is queued, then stops both pools for good: tasks first, since they may still hand
  // blocking jobs over while they finish. Later spawns are refused.
  void shutdown();

  void wait_idle_for_testing();
  // The task workers alone, giving up after `timeout`; false then.
  bool wait_tasks_idle_for_testing(std::chrono::milliseconds timeout) {
    return workers_.wait_idle_for_testing(timeout);
  }

 private:
  ThreadPool blocking_;
  ThreadPool workers_;  // declared last: its tasks may still queue blocking jobs while it drains
};

}  // namespace tarnwick::runtime
