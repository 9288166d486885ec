#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "runtime/blocking_wait.h"
#include "runtime/runtime.h"

namespace tarnwick::runtime {

// Tasks started together on the runtime's workers and collected in the order they finish.
// Destroying the set (or `abort_all`) aborts every task still running: each gets a stop token,
// which it must pass to its waits and check before it changes anything, so an aborted task stops
// where it stands. Aborted tasks are not waited for. A join on a worker leaves its thread to the
// tasks it waits for (BlockingWait), which may be queued behind it. Not thread-safe itself: one
// owner spawns and joins, while `abort_all` may come from any thread; the tasks run on any
// worker.
template <typename T>
class TaskSet {
 public:
  // A task's value, or why it gave none: the text of the exception it ended by, or
  // "task was cancelled" once it was aborted.
  using Outcome = std::expected<T, std::string>;
  using Task = std::move_only_function<T(std::stop_token)>;

  static constexpr const char* CANCELLED = "task was cancelled";

  explicit TaskSet(Runtime& runtime) : runtime_(runtime), shared_(std::make_shared<Shared>()) {}
  TaskSet(const TaskSet&) = delete;
  TaskSet& operator=(const TaskSet&) = delete;
  ~TaskSet() { abort_all(); }

  void spawn(Task task) {
    std::stop_source stop;
    {
      std::lock_guard lock(shared_->mutex);
      ++shared_->running;
      shared_->stops.push_back(stop);
    }
    auto job = [shared = shared_, token = stop.get_token(), task = std::move(task)]() mutable {
      Outcome outcome = run(task, token);
      if (token.stop_requested()) outcome = std::unexpected(std::string(CANCELLED));
      task = nullptr;  // what the task captured goes before the set hears of its end
      finish(*shared, std::move(outcome));
    };
    if (!runtime_.spawn(std::move(job))) {
      finish(*shared_, std::unexpected(std::string("runtime is shutting down")));
    }
  }

  // The outcome of the next task to finish; none once every task has been joined.
  std::optional<Outcome> join_next() {
    std::unique_lock lock(shared_->mutex);
    const auto settled = [&] { return !shared_->finished.empty() || shared_->running == 0; };
    if (!settled()) {
      const BlockingWait waiting;
      shared_->changed.wait(lock, settled);
    }
    if (shared_->finished.empty()) return std::nullopt;
    Outcome outcome = std::move(shared_->finished.front());
    shared_->finished.pop_front();
    return outcome;
  }

  void abort_all() {
    std::vector<std::stop_source> stops;
    {
      std::lock_guard lock(shared_->mutex);
      stops = shared_->stops;
    }
    // Outside the lock: a task's stop callbacks run here.
    for (auto& stop : stops) stop.request_stop();
  }

  // Tasks not joined yet.
  std::size_t size() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->running + shared_->finished.size();
  }
  bool empty() const { return size() == 0; }

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::size_t running = 0;
    std::deque<Outcome> finished;
    std::vector<std::stop_source> stops;  // one per task spawned
  };

  static Outcome run(Task& task, std::stop_token token) {
    try {
      return task(std::move(token));
    } catch (const std::exception& failure) {
      return std::unexpected(std::string(failure.what()));
    } catch (...) {
      return std::unexpected(std::string("unknown exception"));
    }
  }

  static void finish(Shared& shared, Outcome outcome) {
    {
      std::lock_guard lock(shared.mutex);
      --shared.running;
      shared.finished.push_back(std::move(outcome));
    }
    shared.changed.notify_all();
  }

  Runtime& runtime_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tarnwick::runtime
