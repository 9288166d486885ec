#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnwick::runtime {

inline constexpr std::string_view LOG_TARGET = "tarnwick_lib::runtime";

// What a job is, for the log should it end by an exception, and the answer its caller is owed
// then.
struct JobInfo {
  // Names the job in the log: the command it runs, or where it was started.
  std::string what;
  // Given the exception's text after it was logged; the caller's error answer, where there is one.
  std::move_only_function<void(const std::string& why)> on_throw = {};
};

// A pool that starts a thread whenever every existing one is busy, up to `max_threads`, and then
// queues. Jobs never wait for one another below that cap, which matters because most of our jobs
// block on the network or the disk. A job that waits (BlockingWait, OutsideWait: for a server, or
// for other jobs of this pool) steps out of the cap meanwhile, so the jobs queued behind it get
// threads even when every thread waits; a thread back from its wait that finds the cap reached by
// the threads started meanwhile ends once its job is over, so the threads beyond the cap last no
// longer than the waits that called for them. A job that ends by an exception is logged with its
// JobInfo, its caller is answered through `on_throw`, and the thread goes on with the next job: one
// faulty job must not end the process.
// Thread-safe. The destructor stops accepting jobs, runs the queued ones and joins every thread.
class ThreadPool {
 public:
  using Job = std::move_only_function<void()>;

  ThreadPool(std::string name, std::size_t max_threads);
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool();

  // Returns false once the pool is shutting down; the job is then dropped unrun.
  bool submit(Job job, JobInfo info);

  // Stops accepting jobs, runs the queued ones and joins every thread. Idempotent; the
  // destructor calls it.
  void shutdown();

  // Blocks until no job is queued or running. For tests.
  void wait_idle_for_testing();
  // The same, giving up after `timeout`; false then.
  bool wait_idle_for_testing(std::chrono::milliseconds timeout);

 private:
  void worker_loop();
  // Starts one more thread when the queued jobs outnumber the idle threads and the cap allows.
  // REQUIRES: mutex_ held.
  void start_thread_if_needed();
  // Takes the calling thread's handle out of `from`; an empty handle when it is not there.
  static std::thread take_handle(std::vector<std::thread>& from);

  const std::string name_;
  const std::size_t max_threads_;

  // Guarded by mutex_:
  std::mutex mutex_;
  std::condition_variable work_available_;
  std::condition_variable idle_;
  struct Queued {
    Job job;
    JobInfo info;
  };
  std::deque<Queued> queue_;
  std::size_t idle_threads_ = 0;
  std::size_t busy_threads_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;     // counted against the cap
  std::vector<std::thread> beyond_cap_;  // back from a wait while the cap was reached
  std::thread last_ended_;               // the last to leave from beyond the cap, not joined
};

}  // namespace tarnwick::runtime
