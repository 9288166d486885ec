#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "runtime/channel.h"
#include "runtime/runtime.h"
#include "runtime/semaphore.h"
#include "runtime/task_set.h"

namespace tarnwick::runtime {
namespace {

TEST(SemaphoreTest, GrantsPermitsInTheOrderTheyWereAskedFor) {
  Semaphore semaphore(1);
  auto held = semaphore.acquire();
  ASSERT_TRUE(held);
  std::vector<int> order;
  std::mutex order_mutex;
  std::vector<std::jthread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&, i] {
      auto permit = semaphore.acquire();
      std::lock_guard lock(order_mutex);
      order.push_back(i);
    });
    while (semaphore.waiting() < static_cast<std::size_t>(i + 1)) std::this_thread::yield();
  }
  { auto released = std::move(*held); }
  waiters.clear();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(semaphore.available(), 1u);
}

TEST(SemaphoreTest, AStoppedWaiterLeavesTheLineAndTheNextOneIsServed) {
  Semaphore semaphore(1);
  auto held = semaphore.acquire();
  std::stop_source give_up;
  std::jthread quitter([&] { EXPECT_FALSE(semaphore.acquire(give_up.get_token())); });
  while (semaphore.waiting() < 1) std::this_thread::yield();
  std::atomic<bool> served{false};
  std::jthread next([&] { served = semaphore.acquire().has_value(); });
  while (semaphore.waiting() < 2) std::this_thread::yield();
  give_up.request_stop();
  quitter.join();
  { auto released = std::move(*held); }
  next.join();
  EXPECT_TRUE(served);
}

TEST(TaskSetTest, JoinsInCompletionOrderAndReportsWhatATaskThrew) {
  Runtime runtime;
  TaskSet<int> tasks(runtime);
  std::latch release_first(1);
  tasks.spawn([&](std::stop_token) {
    release_first.wait();
    return 1;
  });
  tasks.spawn([](std::stop_token) { return 2; });
  EXPECT_EQ(tasks.join_next(), 2);  // the only one that can finish
  release_first.count_down();
  EXPECT_EQ(tasks.join_next(), 1);
  tasks.spawn([](std::stop_token) -> int { throw std::runtime_error("boom"); });
  EXPECT_EQ(tasks.join_next(), std::unexpected(std::string("boom")));
  EXPECT_FALSE(tasks.join_next().has_value());
  EXPECT_TRUE(tasks.empty());
}

TEST(TaskSetTest, DroppingTheSetStopsItsTasks) {
  Runtime runtime;
  std::atomic<bool> saw_stop{false};
  {
    TaskSet<int> tasks(runtime);
    tasks.spawn([&](std::stop_token stop) {
      Channel<int> never;
      (void)never.recv(stop);
      saw_stop = stop.stop_requested();
      return 0;
    });
  }
  runtime.wait_idle_for_testing();
  EXPECT_TRUE(saw_stop);
}

TEST(TaskSetTest, AnAbortedTaskCountsAsCancelled) {
  Runtime runtime;
  TaskSet<int> tasks(runtime);
  tasks.spawn([](std::stop_token stop) {
    Channel<int> never;
    (void)never.recv(stop);
    return 7;
  });
  tasks.abort_all();
  EXPECT_EQ(tasks.join_next(), std::unexpected(std::string(TaskSet<int>::CANCELLED)));
}

TEST(OneShotTest, SettledTokenStopsAWaitElsewhereOnSendAndOnDrop) {
  for (const bool send : {true, false}) {
    SCOPED_TRACE(send);
    auto [sender, receiver] = OneShot<int>::make();
    Channel<int> other;
    std::jthread settler([sender = std::move(sender), send]() mutable {
      if (send) sender.send(5);
    });
    EXPECT_EQ(other.recv(receiver.settled_token()), std::nullopt);
    EXPECT_TRUE(receiver.is_settled());
    EXPECT_EQ(receiver.recv(), send ? std::optional<int>(5) : std::nullopt);
  }
}

}  // namespace
}  // namespace tarnwick::runtime
