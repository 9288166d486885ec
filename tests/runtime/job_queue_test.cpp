#include "runtime/job_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <vector>

#include "runtime/channel.h"
#include "runtime/runtime.h"
#include "support/eventually.h"
#include "support/log_capture.h"

namespace tarnwick::runtime {
namespace {

// Jobs that each wait for a go (or their stop) and note what they saw. Outlives the runtime that
// runs them.
class GatedJobs {
 public:
  JobQueue::Job job(int number) {
    return [this, number](std::stop_token stop) {
      {
        std::lock_guard lock(mutex_);
        started_.push_back(number);
        peak_ = std::max(peak_, ++running_);
      }
      const bool went = go_.recv(stop).has_value();
      std::lock_guard lock(mutex_);
      --running_;
      (went ? finished_ : stopped_)++;
    };
  }
  void go(int jobs) {
    for (int i = 0; i < jobs; ++i) go_.send(0);
  }
  std::vector<int> started() const {
    std::lock_guard lock(mutex_);
    return started_;
  }
  int peak() const {
    std::lock_guard lock(mutex_);
    return peak_;
  }
  int finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
  }
  int stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
  }

 private:
  Channel<int> go_;
  mutable std::mutex mutex_;
  std::vector<int> started_;
  int running_ = 0;
  int peak_ = 0;
  int finished_ = 0;
  int stopped_ = 0;
};

TEST(JobQueueTest, RunsAFewAtATimeInTheOrderTheyWereQueued) {
  GatedJobs jobs;
  Runtime runtime;
  JobQueue queue(runtime, 2);
  for (int number = 0; number < 6; ++number) ASSERT_TRUE(queue.push(jobs.job(number)));

  ASSERT_TRUE(testing::eventually([&] { return jobs.started().size() == 2; }));
  EXPECT_EQ(queue.queued(), 4u);
  auto first = jobs.started();
  std::ranges::sort(first);
  EXPECT_EQ(first, (std::vector<int>{0, 1}));
  // One job let finish frees one place: the next in line, and it alone, starts. (Two let go at
  // once could start theirs on two threads in either order.)
  for (int next = 2; next < 6; ++next) {
    jobs.go(1);
    ASSERT_TRUE(
        testing::eventually([&] { return jobs.started().size() == std::size_t(next) + 1; }));
    EXPECT_EQ(jobs.started().back(), next);
  }
  jobs.go(2);
  ASSERT_TRUE(testing::eventually([&] { return jobs.finished() == 6; }));

  EXPECT_EQ(jobs.peak(), 2);
  EXPECT_EQ(queue.queued(), 0u);
}

TEST(JobQueueTest, AStopDropsTheQueuedJobsAndStopsTheRunningOnesWithoutWaitingForThem) {
  GatedJobs jobs;
  Runtime runtime;
  std::stop_source quit;
  JobQueue queue(runtime, 2, quit.get_token());
  for (int number = 0; number < 5; ++number) ASSERT_TRUE(queue.push(jobs.job(number)));
  ASSERT_TRUE(testing::eventually([&] { return jobs.started().size() == 2; }));

  quit.request_stop();
  EXPECT_EQ(queue.queued(), 0u);
  EXPECT_FALSE(queue.push(jobs.job(5)));
  ASSERT_TRUE(runtime.wait_tasks_idle_for_testing(std::chrono::seconds(10)));

  // The two that had places may have started on two threads in either order.
  auto started = jobs.started();
  std::ranges::sort(started);
  EXPECT_EQ(started, (std::vector<int>{0, 1}));
  EXPECT_EQ(jobs.stopped(), 2);
}

// A narrower line within another: its jobs take their turns in the outer line behind what waits
// there, so the outer width bounds them all, and it stops with the outer line, its dropped jobs
// destroyed unrun.
TEST(JobQueueTest, ALineWithinAnotherTakesItsTurnsThereAndStopsWithIt) {
  GatedJobs inner_jobs;
  GatedJobs outer_jobs;
  Runtime runtime;
  std::stop_source quit;
  JobQueue outer(runtime, 3, quit.get_token());
  JobQueue inner(outer, 2);
  for (int number = 0; number < 3; ++number) ASSERT_TRUE(inner.push(inner_jobs.job(number)));
  for (int number = 10; number < 14; ++number) ASSERT_TRUE(outer.push(outer_jobs.job(number)));
  std::atomic<bool> ran{false};
  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> dropped = held;
  ASSERT_TRUE(inner.push([&ran, held = std::move(held)](std::stop_token) { ran = true; }));

  ASSERT_TRUE(testing::eventually(
      [&] { return inner_jobs.started().size() == 2 && outer_jobs.started().size() == 1; }));
  EXPECT_EQ(inner.queued(), 2u);
  EXPECT_EQ(outer.queued(), 3u);
  // The inner job let finish passes its inner turn to the next inner job, which waits in the outer
  // line behind the three that came before it.
  inner_jobs.go(1);
  ASSERT_TRUE(testing::eventually([&] { return outer_jobs.started().size() == 2; }));
  EXPECT_EQ(inner_jobs.started().size(), 2u);
  EXPECT_EQ(outer.queued(), 3u);

  quit.request_stop();
  EXPECT_FALSE(inner.push(inner_jobs.job(4)));
  ASSERT_TRUE(runtime.wait_tasks_idle_for_testing(std::chrono::seconds(10)));
  EXPECT_EQ(inner.queued(), 0u);
  EXPECT_EQ(outer.queued(), 0u);
  EXPECT_EQ(inner_jobs.stopped(), 1);
  EXPECT_EQ(outer_jobs.stopped(), 2);
  EXPECT_TRUE(dropped.expired());
  EXPECT_FALSE(ran.load());
}

TEST(JobQueueTest, AJobThatThrowsIsLoggedByWhereItWasQueuedAndTheNextOneRuns) {
  testing::LogCapture logs;
  Runtime runtime;
  JobQueue queue(runtime, 1);
  auto [sender, receiver] = OneShot<int>::make();
  ASSERT_TRUE(queue.push([](std::stop_token) { throw std::runtime_error("no such row"); }));
  ASSERT_TRUE(
      queue.push([sender = std::move(sender)](std::stop_token) mutable { sender.send(1); }));

  EXPECT_EQ(receiver.recv_for(std::chrono::seconds(10)), 1);
  ASSERT_TRUE(runtime.wait_tasks_idle_for_testing(std::chrono::seconds(10)));
  EXPECT_EQ(logs.matching("job_queue_test.cpp").size(), 1u);
  EXPECT_EQ(logs.matching("ended by an exception: no such row").size(), 1u);
}

TEST(JobQueueTest, OnceTheRuntimeShutsDownNothingMoreIsTaken) {
  Runtime runtime;
  JobQueue queue(runtime, 2);
  runtime.shutdown();
  std::atomic<bool> ran{false};
  EXPECT_FALSE(queue.push([&ran](std::stop_token) { ran = true; }));
  EXPECT_FALSE(queue.push([&ran](std::stop_token) { ran = true; }));
  EXPECT_FALSE(ran.load());
}

}  // namespace
}  // namespace tarnwick::runtime
