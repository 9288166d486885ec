// A setup step that waits on something outside the program: the app's loop runs meanwhile, and
// the app becomes ready only once the rest of the setup has run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "config/inner.h"
#include "platform/platform.h"
#include "shell/app.h"

namespace tarnwick::shell {
namespace {

// Counts the times the app became ready.
class ReadyCount final : public Backend {
 public:
  void on_ready(App&) override { ++readies; }

  std::atomic<int> readies = 0;
};

class DeferredSetupTest : public ::testing::Test {
 protected:
  ~DeferredSetupTest() override {
    if (!main_.joinable()) return;
    app_->exit(0);
    main_.join();
  }

  // Runs the app, as its main thread would, with a setup step that defers the rest; returns once
  // that step has run.
  void run_deferring() {
    auto stepped = std::make_shared<std::promise<void>>();
    auto stepped_future = stepped->get_future();
    app_ = Builder()
               .platform(platform::Platform{})
               .backend(backend_)
               .setup([stepped](App& app) -> std::expected<void, std::string> {
                 app.defer_setup();
                 stepped->set_value();
                 return {};
               })
               .build(config::inner())
               .value();
    main_ = std::thread([this] {
      exit_code_ = app_->run([this](App&, RunEvent& event) {
        if (event.kind == RunEvent::Kind::Ready) ++ready_events_;
      });
    });
    ASSERT_EQ(stepped_future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  }

  // Returns once the main loop has run every job posted before.
  void settle() {
    ASSERT_TRUE(app_->loop().post_and_wait("settle", [] {}));
  }

  int wait_exit() {
    main_.join();
    return exit_code_;
  }

  std::shared_ptr<ReadyCount> backend_ = std::make_shared<ReadyCount>();
  std::unique_ptr<App> app_;
  std::atomic<int> ready_events_ = 0;
  int exit_code_ = -1;
  std::thread main_;
};

TEST_F(DeferredSetupTest, TheAppIsReadyOnlyOnceTheRestOfTheSetupHasRun) {
  ASSERT_NO_FATAL_FAILURE(run_deferring());
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(backend_->readies, 0);
  EXPECT_EQ(ready_events_, 0);

  std::atomic<bool> rest_ran = false;
  app_->finish_setup([&](App&) -> std::expected<void, std::string> {
    rest_ran = true;
    return {};
  });
  ASSERT_NO_FATAL_FAILURE(settle());

  EXPECT_TRUE(rest_ran);
  EXPECT_EQ(backend_->readies, 1);
  EXPECT_EQ(ready_events_, 1);
  app_->exit(0);
  EXPECT_EQ(wait_exit(), 0);
}

TEST_F(DeferredSetupTest, AFailedRestEndsTheAppAsAFailedSetupDoes) {
  ASSERT_NO_FATAL_FAILURE(run_deferring());

  app_->finish_setup([](App&) -> std::expected<void, std::string> {
    return std::unexpected(std::string("the history stayed out of reach"));
  });

  EXPECT_EQ(wait_exit(), 1);
  EXPECT_EQ(backend_->readies, 0);
  EXPECT_EQ(ready_events_, 0);
}

}  // namespace
}  // namespace tarnwick::shell
