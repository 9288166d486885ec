/*
 * Checks MainLoop's posting rules. post_and_wait runs inline when called on the loop thread, and
 * from another thread it waits for the answer. A job dropped while queued reports "<name>
 * cancelled", and posting after the loop ended returns no value.
 */
#include <gtest/gtest.h>

#include <thread>

#include "shell/main_loop.h"

namespace tarnwick::shell {
namespace {

TEST(MainLoopTest, PostAndWaitRunsInlineOnTheLoopThread) {
  MainLoop loop;
  std::expected<int, std::string> inner;
  (void)loop.post([&] {
    // Called from a job already running on the loop thread, and it still yields 42.
    inner = loop.post_and_wait("inline work", [] { return 42; });
    loop.quit();
  });
  loop.run();
  EXPECT_EQ(inner, 42);
}

TEST(MainLoopTest, PostAndWaitFromAnotherThreadGetsTheAnswer) {
  MainLoop loop;
  std::thread loop_thread([&] { loop.run(); });
  EXPECT_EQ(loop.post_and_wait("answer", [] { return std::string("from main"); }), "from main");
  loop.quit();
  loop_thread.join();
}

TEST(MainLoopTest, DroppedJobReportsTheOperationCancelled) {
  MainLoop loop;
  std::expected<void, std::string> outcome;
  std::thread waiter([&] { outcome = loop.post_and_wait("notch refresh", [] {}); });
  // The loop never runs the job: it is dropped while still queued.
  while (loop.queued_count_for_testing() == 0) std::this_thread::yield();
  // Removes the waiter's job unrun, which wakes the waiter with an error built from the operation
  // name.
  loop.drop_queued_for_testing();
  waiter.join();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "notch refresh cancelled");
}

TEST(MainLoopTest, PostAfterTheLoopEndedFails) {
  MainLoop loop;
  (void)loop.post([&] { loop.quit(); });
  loop.run();
  EXPECT_FALSE(loop.post([] {}).has_value());
}

}  // namespace
}  // namespace tarnwick::shell
