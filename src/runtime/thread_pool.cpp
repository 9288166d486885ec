#include "runtime/thread_pool.h"

#include <pthread.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include "base/log.h"
#include "runtime/blocking_wait.h"
#include "runtime/outside_wait.h"

namespace tarnwick::runtime {

namespace {

// What a job running on a pool's thread may ask of that pool while it waits. The pool's worker
// loop installs them for its own thread.
struct PoolAccess {
  // Takes the calling thread out of the pool's threads, so that it no longer counts against the
  // cap, and starts another thread when jobs are queued (also while the pool drains at shutdown:
  // the job may wait for one of them); gives the thread's handle.
  std::function<std::thread()> step_out;
  // Puts the handle back, so that shutting down joins the thread again.
  std::function<void(std::thread)> step_in;
  std::function<bool()> stopping;
};

thread_local const PoolAccess* current_pool = nullptr;
thread_local bool stepped_out = false;

// The text of the exception being handled.
std::string current_exception_text() {
  try {
    throw;
  } catch (const std::exception& failure) {
    return failure.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Runs `job`; an exception that escapes it is logged and handed to its caller's answer, never
// let through to end the thread, and with it the process.
void run_caught(ThreadPool::Job& job, JobInfo& info, std::string_view pool) {
  std::string why;
  try {
    job();
    return;
  } catch (...) {
    why = current_exception_text();
  }
  log::error(LOG_TARGET, "{} on {} ended by an exception: {}", info.what, pool, why);
  if (!info.on_throw) return;
  try {
    info.on_throw(why);
  } catch (...) {
    log::error(LOG_TARGET, "answering the caller of {} failed too: {}", info.what,
               current_exception_text());
  }
}

}  // namespace

ThreadPool::ThreadPool(std::string name, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(max_threads == 0 ? 1 : max_threads) {}

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    work_available_.notify_all();
    // A waiting job took its thread out of the list; it puts it back before it ends, so the list
    // is final once every job is done. Threads are added by a submit, never while stopping, and by
    // a job stepping out, which keeps this wait going. A thread beyond the cap is among those that
    // ended by then.
    idle_.wait(lock, [this] { return queue_.empty() && busy_threads_ == 0; });
    threads.swap(threads_);
    if (last_ended_.joinable()) threads.push_back(std::move(last_ended_));
  }
  for (auto& thread : threads) thread.join();
}

bool ThreadPool::submit(Job job, JobInfo info) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(Queued{std::move(job), std::move(info)});
    start_thread_if_needed();
  }
  work_available_.notify_one();
  return true;
}

void ThreadPool::start_thread_if_needed() {
  if (idle_threads_ < queue_.size() && threads_.size() < max_threads_) {
    threads_.emplace_back([this] { worker_loop(); });
    pthread_setname_np(threads_.back().native_handle(), name_.substr(0, 15).c_str());
  }
}

void ThreadPool::wait_idle_for_testing() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && busy_threads_ == 0; });
}

bool ThreadPool::wait_idle_for_testing(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return queue_.empty() && busy_threads_ == 0; });
}

void ThreadPool::worker_loop() {
  // Set while this thread, back from a wait, found the pool's count full: it is one thread too
  // many, and ends once its job is over unless a place came free by then.
  bool beyond_cap = false;
  // Called by the thread's own jobs, never with mutex_ held.
  const PoolAccess access{
      .step_out =
          [this] {
            std::lock_guard lock(mutex_);
            auto handle = take_handle(threads_);
            if (!handle.joinable()) return take_handle(beyond_cap_);
            // While stopping too: shutting down waits for this job, so the list is not final yet.
            start_thread_if_needed();
            return handle;
          },
      .step_in =
          [this, &beyond_cap](std::thread handle) {
            std::lock_guard lock(mutex_);
            if (!handle.joinable()) return;
            beyond_cap = threads_.size() >= max_threads_;
            (beyond_cap ? beyond_cap_ : threads_).push_back(std::move(handle));
          },
      .stopping =
          [this] {
            std::lock_guard lock(mutex_);
            return stopping_;
          },
  };
  current_pool = &access;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (beyond_cap) {
      auto handle = take_handle(beyond_cap_);
      beyond_cap = threads_.size() >= max_threads_;
      if (beyond_cap) {
        // Each thread that ends joins the one that ended before it, and the shutdown the last:
        // only threads on their way out are joined, by threads that hold no lock.
        std::thread previous = std::exchange(last_ended_, std::move(handle));
        lock.unlock();
        if (previous.joinable()) previous.join();
        return;
      }
      threads_.push_back(std::move(handle));
    }
    ++idle_threads_;
    work_available_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_threads_;
    if (queue_.empty()) return;  // stopping, and the queue has been drained
    Queued next = std::move(queue_.front());
    queue_.pop_front();
    ++busy_threads_;
    lock.unlock();
    run_caught(next.job, next.info, name_);
    next = Queued{};  // captured state is destroyed outside the lock
    lock.lock();
    --busy_threads_;
    if (queue_.empty() && busy_threads_ == 0) idle_.notify_all();
  }
}

std::thread ThreadPool::take_handle(std::vector<std::thread>& from) {
  const auto self = std::ranges::find(from, std::this_thread::get_id(), &std::thread::get_id);
  if (self == from.end()) return std::thread();
  std::thread handle = std::move(*self);
  from.erase(self);
  return handle;
}

BlockingWait::BlockingWait() : stepped_out_(current_pool != nullptr && !stepped_out) {
  if (!stepped_out_) return;
  stepped_out = true;
  handle_ = current_pool->step_out();
}

BlockingWait::~BlockingWait() {
  if (!stepped_out_) return;
  current_pool->step_in(std::move(handle_));
  stepped_out = false;
}

bool OutsideWait::cancelled() const { return current_pool != nullptr && current_pool->stopping(); }

}  // namespace tarnwick::runtime
