#include "text/focus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <future>

#include "support/main_loop_stall.h"
#include "support/stepping_clock.h"
#include "support/test_app.h"

namespace tarnwick::text::focus {
namespace {

using namespace std::chrono_literals;
using platform::StandInApplications;
using testing::TestApp;

constexpr pid_t EDITOR = 4242;
constexpr const char* EDITOR_BUNDLE = "com.example.editor";

void focus_window(TestApp& test, std::string_view label) {
  ASSERT_TRUE(test.app().windows().update(
      label, [](shell::WindowState& window) { window.focused = true; }));
}

// The dictation start captures on a worker, never on the main thread.
DictationSink capture_off_main(TestApp& test) {
  return std::async(std::launch::async, [&] { return DictationSink::capture(test.app()); }).get();
}

TEST(FocusCaptureTest, FocusedMainWindowIsTheInAppTarget) {
  TestApp test;
  focus_window(test, "main");
  test.accessibility().focus_element_of(EDITOR);

  const auto sink = capture_off_main(test);

  ASSERT_NE(sink.in_app_window(), nullptr);
  EXPECT_EQ(sink.in_app_window()->window_label, "main");
  EXPECT_EQ(test.logs().matching("dictation sink=InApp (TarnWick main window is focused)").size(),
            1u);
}

TEST(FocusCaptureTest, StalledMainLoopIsAnsweredOnTheCapturingThreadAfterTheLimit) {
  auto clock = std::make_shared<runtime::ManualClock>();
  TestApp test({.clock = clock});
  focus_window(test, "main");
  const auto started = clock->now();
  testing::MainLoopStall stall(test.app().loop());

  auto capture = std::async(std::launch::async, [&] { return DictationSink::capture(test.app()); });
  clock->wait_for_sleepers(1);
  clock->advance(MAIN_THREAD_ANSWER_LIMIT);
  // Answered while the loop is still busy: the start waited the limit and no longer.
  ASSERT_EQ(capture.wait_for(10s), std::future_status::ready);
  const auto sink = capture.get();
  EXPECT_EQ(clock->now() - started, MAIN_THREAD_ANSWER_LIMIT);
  ASSERT_NE(sink.in_app_window(), nullptr);
  EXPECT_EQ(sink.in_app_window()->window_label, "main");

  // The loop wakes 400 ms after it stalled; its late answer goes nowhere.
  clock->advance(150ms);
  stall.release();
  test.on_main([] {});
}

TEST(FocusCaptureTest, QuestionDroppedByTheLoopIsAnsweredOnTheCapturingThreadAtOnce) {
  auto clock = std::make_shared<runtime::ManualClock>();
  TestApp test({.clock = clock});
  test.accessibility().focus_element_of(EDITOR);
  testing::MainLoopStall stall(test.app().loop());

  auto capture = std::async(std::launch::async, [&] { return DictationSink::capture(test.app()); });
  clock->wait_for_sleepers(1);
  test.app().loop().drop_queued_for_testing();
  ASSERT_EQ(capture.wait_for(10s), std::future_status::ready);
  EXPECT_NE(capture.get().external_target(), nullptr);
  EXPECT_EQ(clock->now(), runtime::Clock::Instant{});
}

struct ExternalCase {
  const char* name;
  std::function<void(TestApp&)> arrange;
  std::optional<pid_t> pid;
  std::optional<std::string> bundle_id;
  bool has_element;
  const char* log_line;
};

TEST(FocusCaptureTest, ExternalTargetTakesWhatTheSystemReports) {
  const ExternalCase cases[] = {
      {"focused field of another app",
       [](TestApp& test) {
         test.applications().launch(EDITOR, EDITOR_BUNDLE);
         test.accessibility().focus_element_of(EDITOR);
       },
       EDITOR, EDITOR_BUNDLE, true,
       "dictation sink=External pid=Some(4242) bundle=Some(com.example.editor)"},
      {"focused field of an app without bundle identifier",
       [](TestApp& test) {
         test.applications().launch(EDITOR, std::nullopt);
         test.accessibility().focus_element_of(EDITOR);
       },
       EDITOR, std::nullopt, true, "dictation sink=External pid=Some(4242) bundle=None"},
      {"focused field whose process cannot be read; the frontmost app is not consulted",
       [](TestApp& test) {
         test.applications().launch(77, "com.example.other");
         test.applications().set_frontmost(77);
         test.accessibility().focus_element_without_pid();
       },
       std::nullopt, std::nullopt, true, "dictation sink=External pid=None bundle=None"},
      {"no focused element: the frontmost app",
       [](TestApp& test) {
         test.applications().launch(EDITOR, EDITOR_BUNDLE);
         test.applications().set_frontmost(EDITOR);
         test.accessibility().clear_focused_element();
       },
       EDITOR, EDITOR_BUNDLE, false,
       "dictation sink=External pid=Some(4242) bundle=Some(com.example.editor)"},
      {"element copy refused: the frontmost app",
       [](TestApp& test) {
         test.applications().launch(EDITOR, EDITOR_BUNDLE);
         test.applications().set_frontmost(EDITOR);
         test.accessibility().fail_focused_element_copy(platform::AX_API_DISABLED);
       },
       EDITOR, EDITOR_BUNDLE, false,
       "dictation sink=External pid=Some(4242) bundle=Some(com.example.editor)"},
      {"no system-wide element: the frontmost app",
       [](TestApp& test) {
         test.applications().launch(EDITOR, EDITOR_BUNDLE);
         test.applications().set_frontmost(EDITOR);
         test.accessibility().focus_element_of(EDITOR);
         test.accessibility().set_system_wide_available(false);
       },
       EDITOR, EDITOR_BUNDLE, false,
       "dictation sink=External pid=Some(4242) bundle=Some(com.example.editor)"},
      {"nothing focused and nothing frontmost", [](TestApp&) {}, std::nullopt, std::nullopt, false,
       "dictation sink=External pid=None bundle=None"},
      {"a window of this app took the focus from another app's field: that field",
       [](TestApp& test) {
         test.applications().launch(EDITOR, EDITOR_BUNDLE);
         test.accessibility().focus_element_of(EDITOR);
         test.accessibility().focus_element_of(99);
         test.accessibility().focus_element_of(::getpid());
       },
       99, std::nullopt, true, "dictation sink=External pid=Some(99) bundle=None"},
      {"this app in front without a focused element, after another app's field: that field",
       [](TestApp& test) {
         test.applications().launch(EDITOR, EDITOR_BUNDLE);
         test.accessibility().focus_element_of(EDITOR);
         test.applications().launch(::getpid(), std::nullopt);
         test.applications().set_frontmost(::getpid());
         test.accessibility().clear_focused_element();
       },
       EDITOR, EDITOR_BUNDLE, true,
       "dictation sink=External pid=Some(4242) bundle=Some(com.example.editor)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp test;
    c.arrange(test);

    const auto sink = capture_off_main(test);

    const auto* target = sink.external_target();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->pid, c.pid);
    EXPECT_EQ(target->bundle_id, c.bundle_id);
    EXPECT_EQ(target->element.has_value(), c.has_element);
    const auto lines = test.logs().matching("dictation sink=");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, c.log_line);
    EXPECT_EQ(lines[0].target, "tarnwick_lib::text::focus");
  }
}

TEST(FocusCaptureTest, TargetInThisAppIsInAppWithoutLabel) {
  const struct {
    const char* name;
    std::function<void(TestApp&)> arrange;
    const char* log_line;
  } cases[] = {
      {"own process", [](TestApp& test) { test.accessibility().focus_element_of(::getpid()); },
       "dictation sink=InApp (AX/frontmost pid is self)"},
      {"own bundle",
       [](TestApp& test) {
         test.applications().launch(77, test.app().config().identifier);
         test.accessibility().focus_element_of(77);
       },
       "dictation sink=InApp (AX/frontmost bundle is self)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestApp test;
    c.arrange(test);

    const auto sink = capture_off_main(test);

    ASSERT_NE(sink.in_app_window(), nullptr);
    EXPECT_EQ(sink.in_app_window()->window_label, std::nullopt);
    EXPECT_EQ(test.logs().matching(c.log_line).size(), 1u);
    // The element of the dropped target is released.
    EXPECT_EQ(test.accessibility().live_elements(), 0);
  }
}

TEST(FocusCaptureTest, ElementLivesAsLongAsSomeOwnerHoldsIt) {
  TestApp test;
  test.accessibility().focus_element_of(EDITOR);
  auto sink = std::make_optional(capture_off_main(test));
  EXPECT_EQ(test.accessibility().live_elements(), 1);

  auto retained = std::make_optional(sink->retain());
  sink.reset();
  EXPECT_EQ(test.accessibility().live_elements(), 1);
  ASSERT_NE(retained->external_target(), nullptr);
  EXPECT_EQ(retained->external_target()->pid, EDITOR);

  retained.reset();
  EXPECT_EQ(test.accessibility().live_elements(), 0);
}

// Activation and its confirmation, on a clock that jumps through every wait.
class ActivateAndWaitTest : public ::testing::Test {
 protected:
  ActivateAndWaitTest() {
    test_.applications().launch(EDITOR, EDITOR_BUNDLE);
    test_.applications().launch(99, "com.example.browser");
    test_.applications().set_frontmost(99);
  }

  bool activate(const FocusTarget& target) { return activate_and_wait(test_.app(), target); }
  std::chrono::milliseconds elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock_->now().time_since_epoch());
  }

  std::shared_ptr<testing::SteppingClock> clock_ = std::make_shared<testing::SteppingClock>();
  TestApp test_{{.clock = clock_}};
};

TEST_F(ActivateAndWaitTest, TargetInFrontAfter50msIsConfirmedAfterTheSecondLook) {
  test_.applications().set_front_delay_after_activation(50ms);

  EXPECT_TRUE(activate({EDITOR_BUNDLE, std::nullopt, EDITOR}));

  EXPECT_EQ(test_.applications().activations(),
            (std::vector<StandInApplications::Activation>{
                {EDITOR, platform::ActivationOptions::IgnoringOtherApps}}));
  // Polls at 0, 20, 40 and 60 ms; in front at 60, still in front 120 ms later.
  EXPECT_EQ(test_.logs().matching("target pid=4242 confirmed frontmost after 180ms").size(), 1u);
  EXPECT_EQ(elapsed(), 180ms);
}

TEST_F(ActivateAndWaitTest, TargetThatLeavesTheFrontIsLookedAtAgain) {
  test_.applications().set_front_delay_after_activation(std::nullopt);
  test_.applications().script_frontmost({{0ms, EDITOR}, {50ms, 99}, {200ms, EDITOR}});

  EXPECT_TRUE(activate({EDITOR_BUNDLE, std::nullopt, EDITOR}));

  EXPECT_EQ(test_.logs().matching("target pid=4242 confirmed frontmost after 320ms").size(), 1u);
}

TEST_F(ActivateAndWaitTest, TargetThatNeverComesToTheFrontTimesOutAfterOneSecond) {
  test_.applications().set_front_delay_after_activation(std::nullopt);

  EXPECT_FALSE(activate({EDITOR_BUNDLE, std::nullopt, EDITOR}));

  EXPECT_EQ(elapsed(), 1000ms);
  EXPECT_EQ(test_.logs().matching("timed out waiting for pid=4242 to become frontmost").size(), 1u);
  EXPECT_TRUE(test_.logs().matching("activate failed").empty());
}

TEST_F(ActivateAndWaitTest, QuitTargetActivatesAnotherInstanceButWaitsForTheOldPid) {
  test_.applications().launch(5000, EDITOR_BUNDLE);
  test_.applications().quit(EDITOR);

  EXPECT_FALSE(activate({EDITOR_BUNDLE, std::nullopt, EDITOR}));

  EXPECT_EQ(test_.applications().activations(),
            (std::vector<StandInApplications::Activation>{
                {5000, platform::ActivationOptions::IgnoringOtherApps}}));
  EXPECT_EQ(elapsed(), 1000ms);
  EXPECT_EQ(test_.logs().matching("timed out waiting for pid=4242").size(), 1u);
}

TEST_F(ActivateAndWaitTest, RefusedActivationIsLoggedAndStillWatched) {
  test_.applications().refuse_activation(EDITOR);
  test_.applications().script_frontmost({{100ms, EDITOR}});

  EXPECT_TRUE(activate({std::nullopt, std::nullopt, EDITOR}));

  const auto warnings = test_.logs().matching("activate failed");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "activate failed for bundle=None pid=Some(4242)");
  EXPECT_EQ(warnings[0].level, log::Level::Warn);
}

TEST_F(ActivateAndWaitTest, TargetWithoutPidCannotBeConfirmed) {
  EXPECT_FALSE(activate({std::nullopt, std::nullopt, std::nullopt}));

  EXPECT_EQ(test_.logs().matching("activate failed for bundle=None pid=None").size(), 1u);
  EXPECT_EQ(test_.logs().matching("no pid on focus target — cannot confirm frontmost").size(), 1u);
  EXPECT_TRUE(test_.applications().activations().empty());
  EXPECT_EQ(elapsed(), 0ms);
}

}  // namespace
}  // namespace tarnwick::text::focus
