#include "runtime/thread_pool.h"

#include <pthread.h>

#include <utility>

namespace tarnwick::runtime {

ThreadPool::ThreadPool(std::string name, std::size_t max_threads)
    : name_(std::move(name)), max_threads_(max_threads == 0 ? 1 : max_threads) {}

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_available_.notify_all();
  // Threads are only added while not stopping, so the list is final once stopping_ is set.
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (auto& thread : threads) thread.join();
}

bool ThreadPool::submit(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    queue_.push_back(std::move(job));
    if (idle_threads_ < queue_.size() && threads_.size() < max_threads_) {
      threads_.emplace_back([this] { worker_loop(); });
      pthread_setname_np(threads_.back().native_handle(), name_.substr(0, 15).c_str());
    }
  }
  work_available_.notify_one();
  return true;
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
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_threads_;
    work_available_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_threads_;
    if (queue_.empty()) return;  // stopping, and the queue has been drained
    Job job = std::move(queue_.front());
    queue_.pop_front();
    ++busy_threads_;
    lock.unlock();
    job();
    job = nullptr;  // captured state is destroyed outside the lock
    lock.lock();
    --busy_threads_;
    if (queue_.empty() && busy_threads_ == 0) idle_.notify_all();
  }
}

}  // namespace tarnwick::runtime
