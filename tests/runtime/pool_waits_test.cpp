// A job of the runtime that waits for work it handed to the runtime never keeps that work from a
// thread: more such waits than the runtime has workers all end, whichever way they wait; and the
// threads started for them beyond the pool's cap end once they are idle again.

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <string_view>

#include "runtime/channel.h"
#include "runtime/runtime.h"
#include "runtime/semaphore.h"
#include "runtime/task_set.h"
#include "runtime/thread_pool.h"
#include "support/eventually.h"

namespace tarnwick::runtime {
namespace {

// Well beyond the runtime's 64 workers: on a pool whose waits kept their threads, every worker
// would wait for work queued behind the waiting jobs.
constexpr int WAITING_JOBS = 200;

// Counts the jobs that ended; the test thread waits for them, bounded.
class Tally {
 public:
  void add() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  bool reaches(int count, std::chrono::seconds patience) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

struct PoolWait {
  std::string name;
  // Hands work to `runtime` and waits for it; true once it got what the work gave.
  std::function<bool(Runtime& runtime)> hand_over_and_wait;
};

void PrintTo(const PoolWait& wait, std::ostream* out) { *out << wait.name; }

class PoolWaitsTest : public ::testing::TestWithParam<PoolWait> {};

TEST_P(PoolWaitsTest, MoreWaitingJobsThanWorkersAllEnd) {
  // Left alive when the waits never end: destroying it would wait for them for ever.
  auto runtime = std::make_unique<Runtime>();
  Tally ended;
  std::atomic<int> got{0};
  for (int i = 0; i < WAITING_JOBS; ++i) {
    ASSERT_TRUE(runtime->spawn([&runtime = *runtime, &ended, &got] {
      if (GetParam().hand_over_and_wait(runtime)) ++got;
      ended.add();
    }));
  }
  if (!ended.reaches(WAITING_JOBS, std::chrono::seconds(30))) {
    (void)runtime.release();
    FAIL() << "the waiting jobs never ended";
  }
  EXPECT_EQ(got.load(), WAITING_JOBS);
  runtime->shutdown();
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayToWait, PoolWaitsTest,
    ::testing::Values(
        PoolWait{"a task set's join",
                 [](Runtime& runtime) {
                   TaskSet<int> tasks(runtime);
                   tasks.spawn([](std::stop_token) { return 1; });
                   tasks.spawn([](std::stop_token) { return 2; });
                   const auto first = tasks.join_next();
                   const auto second = tasks.join_next();
                   return first && *first && second && *second && **first + **second == 3;
                 }},
        PoolWait{"a one-shot's receive",
                 [](Runtime& runtime) {
                   auto [sender, receiver] = OneShot<int>::make();
                   (void)runtime.spawn([sender = std::move(sender)]() mutable { sender.send(1); });
                   return receiver.recv() == 1;
                 }},
        PoolWait{"a channel's receive",
                 [](Runtime& runtime) {
                   auto channel = std::make_shared<Channel<int>>();
                   (void)runtime.spawn([channel] { channel->send(1); });
                   return channel->recv() == 1;
                 }},
        PoolWait{"a permit another job gives back",
                 [](Runtime& runtime) {
                   auto limit = std::make_shared<Semaphore>(1);
                   auto held = std::make_shared<std::optional<Semaphore::Permit>>(limit->acquire());
                   (void)runtime.spawn([limit, held] { held->reset(); });
                   return limit->acquire().has_value();
                 }}),
    [](const ::testing::TestParamInfo<PoolWait>& info) {
      std::string name;
      for (const char c : info.param.name) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      }
      return name;
    });

// The threads of this process that carry `name`.
std::size_t threads_named(std::string_view name) {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

TEST(PoolThreads, ThreadsStartedBeyondTheCapEndOnceIdle) {
  constexpr std::size_t CAP = 2;
  constexpr int WAITING = 6;
  constexpr std::string_view NAME = "tw-capped-pool";
  auto pool = std::make_unique<ThreadPool>(std::string(NAME), CAP);
  Channel<int> go;
  Tally started;
  Tally ended;
  for (int i = 0; i < WAITING; ++i) {
    ASSERT_TRUE(pool->submit(
        [&] {
          started.add();
          (void)go.recv();
          ended.add();
        },
        JobInfo{.what = "a waiting job"}));
  }
  // All of them wait at once, each on a thread of its own.
  if (!started.reaches(WAITING, std::chrono::seconds(30))) {
    (void)pool.release();  // destroying it would wait for the jobs that never started
    FAIL() << "the waiting jobs never all started";
  }
  EXPECT_GE(threads_named(NAME), static_cast<std::size_t>(WAITING));
  for (int i = 0; i < WAITING; ++i) go.send(i);
  ASSERT_TRUE(ended.reaches(WAITING, std::chrono::seconds(30)));

  EXPECT_TRUE(testing::eventually([&] { return threads_named(NAME) <= CAP; }))
      << threads_named(NAME) << " threads left for a cap of " << CAP;
  // The pool goes on with the threads it kept.
  auto [sender, receiver] = OneShot<int>::make();
  ASSERT_TRUE(pool->submit([sender = std::move(sender)]() mutable { sender.send(7); },
                           JobInfo{.what = "a later job"}));
  EXPECT_EQ(receiver.recv_for(std::chrono::seconds(30)), 7);
  pool->shutdown();
}

}  // namespace
}  // namespace tarnwick::runtime
