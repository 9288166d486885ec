/*
 * Runs a MainLoop through a custom LoopDriver and checks three things: a job posted from another
 * thread runs on the loop thread, its value returns to the poster, and posting after quit fails.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/main_loop.h"

namespace tarnwick::shell {
namespace {

// A desktop loop of its own: drains the main loop's jobs whenever woken, until stopped.
class QueueDriver final : public LoopDriver {
 public:
  void run(std::function<void()> drain) override {
    std::unique_lock lock(mutex_);
    for (;;) {
      // The lock is dropped while draining, so a job that posts work, and so calls wake(), does
      // not block on this mutex.
      lock.unlock();
      drain();
      lock.lock();
      // A wake that came during drain left woken_ set, so this wait returns at once and no wake is
      // lost.
      changed_.wait(lock, [this] { return woken_ || stopped_; });
      if (stopped_) return;
      woken_ = false;
    }
  }
  void wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
  }
  void stop() override {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
  bool stopped_ = false;
};

TEST(MainLoopDriverTest, JobsRunOnTheLoopThreadInsideTheDriverUntilQuit) {
  MainLoop loop;
  loop.set_driver(std::make_shared<QueueDriver>());
  std::thread::id ran_on;
  std::thread loop_thread([&] { loop.run(); });
  const auto loop_id = loop_thread.get_id();
  const auto answer = loop.post_and_wait("answer", [&] {
    ran_on = std::this_thread::get_id();
    return 7;
  });
  loop.quit();
  loop_thread.join();
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(ran_on, loop_id);
  // Once the loop has quit, post returns no value.
  EXPECT_FALSE(loop.post([] {}).has_value());
}

}  // namespace
}  // namespace tarnwick::shell
