/*
 * Runs posted jobs on the thread that calls run, either from its own condition-variable wait or
 * inside a LoopDriver that calls drain after each wake. post queues under mutex_ and wakes both.
 * Once quit clears running_, no further queued job is run; run then marks the loop finished and
 * drops whatever is left.
 */
#include "shell/main_loop.h"

namespace tarnwick::shell {

MainLoop::~MainLoop() { drop_queued_for_testing(); }

void MainLoop::set_driver(std::shared_ptr<LoopDriver> driver) { driver_ = std::move(driver); }

void MainLoop::run() {
  {
    std::lock_guard lock(mutex_);
    loop_thread_ = std::this_thread::get_id();
    running_ = true;
  }
  if (driver_) {
    driver_->run([this] { drain(); });
  } else {
    run_queue();
  }
  std::unique_lock lock(mutex_);
  finished_ = true;
  std::deque<Job> dropped = std::move(queue_);
  queue_.clear();
  lock.unlock();
  // Dropping the jobs outside the lock lets their waiters see "cancelled" at once.
  dropped.clear();
}

void MainLoop::drain() {
  for (;;) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      // Checking running_ here stops a drain as soon as quit is called, even partway through the
      // queue; the lock is released before job() so that a job may post again.
      if (!running_ || queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

void MainLoop::run_queue() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_available_.wait(lock, [this] { return !running_ || !queue_.empty(); });
    if (!running_) break;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    job();
    // Destroys the job and its captures before relocking, so a destructor that posts does not
    // block on mutex_.
    job = nullptr;
    lock.lock();
  }
}

void MainLoop::quit() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
  }
  work_available_.notify_all();
  if (driver_) driver_->stop();
}

bool MainLoop::is_current() const {
  std::lock_guard lock(mutex_);
  return loop_thread_ == std::this_thread::get_id();
}

bool MainLoop::is_running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::expected<void, std::string> MainLoop::post(Job job) {
  {
    std::lock_guard lock(mutex_);
    // A post made after quit but before run returns is still accepted, and run then drops it
    // unrun.
    if (finished_) return std::unexpected(std::string("the event loop has closed"));
    queue_.push_back(std::move(job));
  }
  work_available_.notify_one();
  if (driver_) driver_->wake();
  return {};
}

void MainLoop::drop_queued_for_testing() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(queue_);
  }
}

}  // namespace tarnwick::shell

namespace tarnwick::shell {

std::size_t MainLoop::queued_count_for_testing() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

}  // namespace tarnwick::shell
