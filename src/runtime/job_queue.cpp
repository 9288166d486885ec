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

  Shared(Runtime* runtime, std::shared_ptr<Shared> within, std::size_t width)
      : runtime(runtime), within(std::move(within)), width(std::max<std::size_t>(width, 1)) {}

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

  // Runs `next` on a worker, or in the outer line, and passes the turn on once it is over; false
  // when the runtime or the outer line refused it.
  bool start(Queued next) {
    auto run = [self = shared_from_this(), job = std::move(next.job),
                stop = stopping.get_token()]() mutable {
      // The turn passes on after the job, also when it threw.
      const TurnOver over{*self};
      job(stop);
    };
    // Within another line the job's own stop token is enough: this line stops when that one does.
    const bool started =
        within
            ? within->push(Queued{.job = [run = std::move(run)](std::stop_token) mutable { run(); },
                                  .info = std::move(next.info)})
            : runtime->spawn(std::move(run), std::move(next.info));
    if (started) return true;
    // The runtime is shutting down, or the outer line stopped: nothing queued here will run.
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

  Runtime* const runtime;                // where the jobs run, unless within another line
  const std::shared_ptr<Shared> within;  // the outer line, if any
  const std::size_t width;
  std::stop_source stopping;
  mutable std::mutex mutex;
  // Guarded by mutex:
  std::deque<Queued> queued;
  std::size_t running = 0;  // jobs handed to the workers (or the outer line) and not over yet
};

JobQueue::JobQueue(Runtime& runtime, std::size_t width, std::stop_token stop)
    : shared_(std::make_shared<Shared>(&runtime, nullptr, width)),
      on_stop_(std::move(stop), [shared = shared_] { shared->stop(); }),
      on_outer_stop_(std::stop_token(), [] {}) {}

JobQueue::JobQueue(JobQueue& within, std::size_t width, std::stop_token stop)
    : shared_(std::make_shared<Shared>(nullptr, within.shared_, width)),
      on_stop_(std::move(stop), [shared = shared_] { shared->stop(); }),
      on_outer_stop_(within.shared_->stopping.get_token(), [shared = shared_] { shared->stop(); }) {
}

JobQueue::~JobQueue() { shared_->stop(); }

bool JobQueue::push(Job job, std::source_location where) {
  return shared_->push({std::move(job), Runtime::started_at(where)});
}

bool JobQueue::push(Job job, JobInfo info) {
  return shared_->push({std::move(job), std::move(info)});
}

void JobQueue::stop() { shared_->stop(); }

std::size_t JobQueue::queued() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->queued.size();
}

}  // namespace tarnwick::runtime
