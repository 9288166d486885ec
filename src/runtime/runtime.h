#pragma once

#include <functional>
#include <source_location>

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

  // All return false when the runtime is shutting down and the job was dropped. A job that ends by
  // an exception is logged as `info` names it, or by where it was started, and the process goes
  // on (see ThreadPool).
  bool spawn(ThreadPool::Job task, std::source_location where = std::source_location::current()) {
    return workers_.submit(std::move(task), started_at(where));
  }
  bool spawn(ThreadPool::Job task, JobInfo info) {
    return workers_.submit(std::move(task), std::move(info));
  }
  bool spawn_blocking(ThreadPool::Job job,
                      std::source_location where = std::source_location::current()) {
    return blocking_.submit(std::move(job), started_at(where));
  }
  bool spawn_blocking(ThreadPool::Job job, JobInfo info) {
    return blocking_.submit(std::move(job), std::move(info));
  }

  // "the job started at <file>:<line> (<function>)".
  static JobInfo started_at(std::source_location where);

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
