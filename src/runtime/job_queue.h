#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <source_location>
#include <stop_token>

#include "runtime/thread_pool.h"

namespace tarnwick::runtime {

class Runtime;

// Jobs run on the runtime's task workers at most `width` at a time, in the order they were
// queued; the others wait here, not in the pool's queue, so that any number of them leaves the
// workers to the app's other tasks. A queue made within another is a narrower line of the outer
// one: its jobs, at most `width` of them at a time, take their turns in the outer line with
// whatever else waits there, so that the outer width bounds them all. Once `stop` is requested
// (the app's shutdown), or the queue (or the one it is within) is stopped or destroyed, the jobs
// still queued are dropped unrun, destroyed with what they hold, and the running ones find their
// stop token requested; nothing waits for them. A job that throws is logged as the runtime logs its
// tasks, named by where it was queued, and the next one takes its turn. Thread-safe.
class JobQueue {
 public:
  using Job = std::move_only_function<void(std::stop_token)>;

  JobQueue(Runtime& runtime, std::size_t width, std::stop_token stop = {});
  JobQueue(JobQueue& within, std::size_t width, std::stop_token stop = {});
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;
  ~JobQueue();

  // False once the queue stopped, or the runtime refused it (it is shutting down, and the queue
  // stops with it): the job is dropped unrun.
  bool push(Job job, std::source_location where = std::source_location::current());
  // The same, the job named in the log, and its caller answered should it throw, as `info` says.
  bool push(Job job, JobInfo info);

  // Drops the queued jobs and requests the running ones' stop. Idempotent.
  void stop();

  // Jobs queued and not started yet. For tests.
  std::size_t queued() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::stop_callback<std::function<void()>> on_stop_;
  std::stop_callback<std::function<void()>> on_outer_stop_;
};

}  // namespace tarnwick::runtime
