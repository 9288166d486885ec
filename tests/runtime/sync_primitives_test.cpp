#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/channel.h"
#include "runtime/clock.h"
#include "runtime/fifo_mutex.h"
#include "runtime/outside_wait.h"
#include "runtime/poisoning_mutex.h"
#include "runtime/runtime.h"
#include "support/eventually.h"
#include "support/log_capture.h"

namespace tarnwick::runtime {
namespace {

using namespace std::chrono_literals;

TEST(OneShotTest, DroppedSenderWakesTheReceiverEmptyHanded) {
  auto [sender, receiver] = OneShot<int>::make();
  std::thread dropper([sender = std::move(sender)]() mutable { auto gone = std::move(sender); });
  EXPECT_EQ(receiver.recv(), std::nullopt);
  dropper.join();
}

TEST(OneShotTest, DeliversTheValueAcrossThreads) {
  auto [sender, receiver] = OneShot<std::string>::make();
  std::thread producer([sender = std::move(sender)]() mutable { sender.send("done"); });
  EXPECT_EQ(receiver.recv(), "done");
  producer.join();
}

TEST(ChannelTest, ClosedChannelDrainsBeforeEnding) {
  Channel<int> channel;
  channel.send(1);
  channel.send(2);
  channel.close();
  EXPECT_FALSE(channel.send(3));
  EXPECT_EQ(channel.recv(), 1);
  EXPECT_EQ(channel.recv(), 2);
  EXPECT_EQ(channel.recv(), std::nullopt);
}

TEST(ChannelTest, StopTokenEndsAWaitingReceive) {
  Channel<int> channel;
  std::stop_source stop;
  std::thread stopper([&] { stop.request_stop(); });
  EXPECT_EQ(channel.recv(stop.get_token()), std::nullopt);
  stopper.join();
}

TEST(ManualClockTest, SleeperWakesOnlyWhenTimeReachesItsDeadline) {
  ManualClock clock;
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    EXPECT_TRUE(clock.sleep_for(200ms, {}));
    woke = true;
  });
  clock.wait_for_sleepers(1);
  clock.advance(199ms);
  EXPECT_FALSE(woke.load());
  clock.advance(1ms);
  sleeper.join();
  EXPECT_TRUE(woke.load());
}

TEST(ManualClockTest, StopRequestEndsTheSleepEarly) {
  ManualClock clock;
  std::stop_source stop;
  std::thread sleeper([&] { EXPECT_FALSE(clock.sleep_for(1h, stop.get_token())); });
  clock.wait_for_sleepers(1);
  stop.request_stop();
  sleeper.join();
}

TEST(SystemClockTest, StopRequestInterruptsALongSleep) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_FALSE(system_clock().sleep_for(std::chrono::hours(1), stop.get_token()));
}

TEST(PoisoningMutexTest, HolderThatThrowsPoisonsTheLockForGood) {
  PoisoningMutex<int> value(1);
  try {
    auto guard = value.lock();
    **guard = 2;
    throw std::runtime_error("task failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(value.lock().has_value());
  EXPECT_STREQ(PoisonedLock::MESSAGE, "poisoned lock: another task failed inside");
}

TEST(PoisoningMutexTest, NormalReleaseKeepsTheLockUsable) {
  PoisoningMutex<int> value(1);
  { **value.lock() = 5; }
  EXPECT_EQ(**value.lock(), 5);
}

TEST(FifoMutexTest, WaitersGetTheLockInArrivalOrder) {
  FifoMutex mutex;
  std::vector<int> order;
  mutex.lock();
  std::vector<std::thread> waiters;
  for (int i = 0; i < 4; ++i) {
    waiters.emplace_back([&, i] {
      std::lock_guard lock(mutex);
      order.push_back(i);
    });
    // Each waiter has taken its ticket before the next one starts.
    while (!mutex.try_lock_would_queue_for_testing(i + 1)) std::this_thread::yield();
  }
  mutex.unlock();
  for (auto& waiter : waiters) waiter.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST(RuntimeTest, BlockingJobsRunBesideBusyTasks) {
  Runtime runtime;
  auto [sender, receiver] = OneShot<int>::make();
  std::atomic<bool> release{false};
  // A task that waits for a blocking job must not deadlock the runtime.
  runtime.spawn([&runtime, &release, sender = std::move(sender)]() mutable {
    runtime.spawn_blocking([&release] { release = true; });
    while (!release) std::this_thread::yield();
    sender.send(7);
  });
  EXPECT_EQ(receiver.recv(), 7);
  runtime.wait_idle_for_testing();
}

}  // namespace
}  // namespace tarnwick::runtime

namespace tarnwick::runtime {
namespace {

TEST(ThreadPoolTest, JobsWaitingOutsideLeaveTheCapToOtherJobs) {
  constexpr int WAITING = 3;
  ThreadPool pool("test-pool", 2);
  std::latch all_waiting(WAITING);
  std::promise<void> release_promise;
  const std::shared_future<void> release = release_promise.get_future().share();
  for (int i = 0; i < WAITING; ++i) {
    ASSERT_TRUE(pool.submit(
        [&all_waiting, release] {
          const OutsideWait wait;
          all_waiting.count_down();
          // Bounded, so that a failure cannot hang the suite.
          EXPECT_EQ(release.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        },
        {"a waiting job"}));
  }
  // All three wait at once although the cap is two, and a fourth job still gets a thread.
  all_waiting.wait();
  std::promise<void> ran;
  ASSERT_TRUE(pool.submit([&ran] { ran.set_value(); }, {"the fourth job"}));
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_FALSE(pool.wait_idle_for_testing(std::chrono::milliseconds(0)));
  release_promise.set_value();
  // Every thread is joined, those that stepped out included.
  pool.shutdown();
  EXPECT_FALSE(pool.submit([] {}, {"a late job"}));
}

// What a job throws ends neither its thread nor the process: it is logged with what the job was,
// its caller hears of it, and the next jobs run.
TEST(ThreadPoolTest, AJobThatThrowsIsLoggedItsCallerAnsweredAndThePoolGoesOn) {
  testing::LogCapture logs;
  ThreadPool pool("test-pool", 1);
  std::promise<std::string> answered;
  ASSERT_TRUE(
      pool.submit([] { throw std::runtime_error("no such row"); },
                  {.what = "command delete_transcript",
                   .on_throw = [&answered](const std::string& why) { answered.set_value(why); }}));
  ASSERT_TRUE(pool.submit([] { throw 42; }, {"the orphan sweep"}));
  std::promise<void> ran;
  ASSERT_TRUE(pool.submit([&ran] { ran.set_value(); }, {"the next job"}));

  auto answer = answered.get_future();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), "no such row");
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  pool.shutdown();
  EXPECT_EQ(logs.matching("command delete_transcript on test-pool ended by an exception: no such "
                          "row")
                .size(),
            1u);
  EXPECT_EQ(logs.matching("the orphan sweep on test-pool ended by an exception: unknown exception")
                .size(),
            1u);
}

TEST(RuntimeTest, ATaskThatThrowsIsNamedByWhereItWasStarted) {
  testing::LogCapture logs;
  Runtime runtime;
  const int line = __LINE__ + 1;
  ASSERT_TRUE(runtime.spawn([] { throw std::logic_error("unreachable state"); }));
  ASSERT_TRUE(runtime.spawn_blocking([] { throw std::logic_error("bad path"); }));
  runtime.wait_idle_for_testing();

  EXPECT_EQ(logs.matching(fmt::format("sync_primitives_test.cpp:{} ", line)).size(), 1u);
  EXPECT_EQ(logs.matching("on tw-worker ended by an exception: unreachable state").size(), 1u);
  EXPECT_EQ(logs.matching("on tw-blocking ended by an exception: bad path").size(), 1u);
  // Both pools still run jobs.
  auto [sender, receiver] = OneShot<int>::make();
  ASSERT_TRUE(runtime.spawn([sender = std::move(sender)]() mutable { sender.send(1); }));
  EXPECT_EQ(receiver.recv(), 1);
}

TEST(ThreadPoolTest, AWaitOutsideHearsTheShutdownAtOnce) {
  ThreadPool pool("test-pool", 2);
  std::latch waiting(1);
  std::atomic<bool> heard{false};
  ASSERT_TRUE(pool.submit(
      [&] {
        const OutsideWait wait;
        EXPECT_FALSE(wait.cancelled());
        waiting.count_down();
        // As a transfer checks between its reads; bounded, so that a failure cannot hang the suite.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!wait.cancelled() && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::yield();
        }
        heard = wait.cancelled();
      },
      {"a waiting job"}));
  waiting.wait();
  pool.shutdown();
  EXPECT_TRUE(heard.load());
  // Off the pools' threads a wait changes nothing and is never cancelled.
  const OutsideWait elsewhere;
  EXPECT_FALSE(elsewhere.cancelled());
}

// Shutting down runs the queued jobs: one that a running job waits for runs even when the wait
// begins while the pool drains, and the pool's only thread is the waiting one.
TEST(ThreadPoolTest, AJobWaitedForWhileThePoolDrainsStillRuns) {
  ThreadPool pool("test-pool", 1);
  auto [sender, receiver] = OneShot<int>::make();
  std::latch draining(1);
  std::atomic<bool> received{false};
  ASSERT_TRUE(pool.submit(
      [&draining, &received, receiver = std::move(receiver)]() mutable {
        draining.wait();
        // Bounded, so that a failure cannot hang the suite.
        received = receiver.recv_for(std::chrono::seconds(20)) == 7;
      },
      {"the waiting job"}));
  ASSERT_TRUE(pool.submit([sender = std::move(sender)]() mutable { sender.send(7); },
                          {"the job it waits for"}));
  std::jthread closer([&pool] { pool.shutdown(); });
  ASSERT_TRUE(testing::eventually([&pool] { return !pool.submit([] {}, {"a probe"}); }));
  draining.count_down();
  closer.join();
  EXPECT_TRUE(received.load());
}

TEST(RuntimeShutdownTest, TasksStillRunningMayHandBlockingJobsOver) {
  Runtime runtime;
  std::atomic<bool> blocking_ran{false};
  auto [sender, receiver] = OneShot<bool>::make();
  runtime.spawn([&runtime, &blocking_ran, started = std::move(sender)]() mutable {
    started.send(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The worker pool drains before the blocking pool stops, so this is still accepted.
    EXPECT_TRUE(runtime.spawn_blocking([&blocking_ran] { blocking_ran = true; }));
  });
  ASSERT_TRUE(receiver.recv());
  runtime.shutdown();
  EXPECT_TRUE(blocking_ran.load());
  EXPECT_FALSE(runtime.spawn([] {}));
}

}  // namespace
}  // namespace tarnwick::runtime
