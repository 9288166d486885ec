#include "runtime/job_queue.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/runtime.h"

namespace tarnwick::runtime {

struct JobQueue::Shared : std::enable_shared_from_this<Shared> {
  struct Queued {
    Job job;
    JobInfo info;
  };
  struct TurnOver {
    Shared& shared;
    ~TurnOver() { shared.turn_over(); }
  };

  Shared(Runtime& runtime, std::size_t width)
      : runtime(runtime), width(std::max<std::size_t>(width, 1)) {}

  bool push(Queued next) {
    {
      std::lock_guard lock(mutex);
      if (stopping.stop_requested()) return false;
      if (running == width) {
        queued.push_back(std::move(next));
        return true;
      }
      ++running;
    }
    return start(std::move(next));
  }

  // Runs `next` on a worker, whose turn passes on once it is over; false when the runtime refused
  // it.
  bool start(Queued next) {
    const bool spawned = runtime.spawn(
        [self = shared_from_this(), job = std::move(next.job),
         stop = stopping.get_token()]() mutable {
          // The turn passes on after the job, also when it threw.
          const TurnOver over{*self};
          job(stop);
        },
        std::move(next.info));
    if (spawned) return true;
    // The runtime is shutting down: nothing queued here will run any more.
    stop();
    std::lock_guard lock(mutex);
    --running;
    return false;
  }

  // A running job ended: the first queued one takes its turn.
  void turn_over() {
    std::optional<Queued> next;
    {
      std::lock_guard lock(mutex);
      if (queued.empty() || stopping.stop_requested()) {
        --running;
        return;
      }
      next = std::move(queued.front());
      queued.pop_front();
    }
    (void)start(std::move(*next));
  }

  void stop() {
    stopping.request_stop();
    std::deque<Queued> dropped;  // what the dropped jobs hold goes outside the lock
    std::lock_guard lock(mutex);
    dropped.swap(queued);
  }

  Runtime& runtime;
  const std::size_t width;
  std::stop_source stopping;
  mutable std::mutex mutex;
  // Guarded by mutex:
  std::deque<Queued> queued;
  std::size_t running = 0;  // jobs handed to the workers and not over yet
};

JobQueue::JobQueue(Runtime& runtime, std::size_t width, std::stop_token stop)
    : shared_(std::make_shared<Shared>(runtime, width)),
      on_stop_(std::move(stop), [shared = shared_] { shared->stop(); }) {}

JobQueue::~JobQueue() { shared_->stop(); }

bool JobQueue::push(Job job, std::source_location where) {
  return shared_->push({std::move(job), Runtime::started_at(where)});
}

void JobQueue::stop() { shared_->stop(); }

std::size_t JobQueue::queued() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->queued.size();
}

}  // namespace tarnwick::runtime
