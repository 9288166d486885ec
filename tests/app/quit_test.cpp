/*
 * Tests the quit path: cleanup_before_exit, request_quit, handle_run_event and
 * handle_window_event, driven on a TestApp whose UI hooks UiHooksRecorder records. Cleanup runs at
 * most once, guarded by a flag that SetUp resets so each test starts with it unset. Work that must
 * run on the main thread goes through test.on_main. request_quit, called from another thread, has
 * to hand the cleanup to the main loop and must report when that work is dropped. The window-event
 * test builds a fresh app for each case.
 */
#include "tray/quit.h"

#include <gtest/gtest.h>

#include <thread>

#include "app/lib.h"
#include "app/run_events.h"
#include "app/ui_hooks_recorder.h"
#include "dictation/managed_shortcut.h"
#include "services/onboarding.h"
#include "support/main_loop_stall.h"
#include "support/test_app.h"
#include "tray/tray.h"

namespace tarnwick {
namespace {

using testing::UiHooksRecorder;

class QuitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without this reset, a cleanup done by an earlier test would turn every cleanup here into a
    // no-op.
    reset_cleanup_done_for_testing();
    hooks.install(app());
  }
  shell::App& app() { return test.app(); }
  std::size_t logged(std::string_view text) { return test.logs().matching(text).size(); }

  // Members are built in declaration order, so clock must come before test and hooks, which both
  // use it.
  std::shared_ptr<runtime::ManualClock> clock = std::make_shared<runtime::ManualClock>();
  testing::TestApp test{{.clock = clock}};
  UiHooksRecorder hooks{*clock};
};

TEST_F(QuitTest, CleanUpRunsItsStepsInOrderOncePerProcess) {
  // A tray and a global shortcut are created first so the cleanup has something to remove. The
  // page events are then cleared so that only events sent by the cleanup are counted.
  test.on_main([&] {
    ASSERT_TRUE(tray::create(app()));
    ASSERT_TRUE(shortcuts::update_global_shortcut(app(), "Alt+Space"));
  });
  test.pages().clear();

  test.on_main([&] {
    cleanup_before_exit(app());
    // The second call must do nothing: one log line and one dictation:state event show the steps
    // ran once.
    cleanup_before_exit(app());
  });

  EXPECT_EQ(logged("cleaning up before exit"), 1u);
  EXPECT_EQ(test.pages().events_named("dictation:state").size(), 1u);
  EXPECT_EQ(app().trays().get(tray::TRAY_ID), nullptr);
  EXPECT_TRUE(app().global_shortcuts().registered().empty());
  // The forced stop of the dictation hides the companion bar first, as every stop does.
  EXPECT_EQ(hooks.names(),
            (std::vector<std::string>{"hide_companion", "hide_main", "hide_companion",
                                      "hide_review_panel", "hide_notch_overlay"}));
}

// The wizard has no frame and stays on top; quitting from the tray must still take it away.
TEST_F(QuitTest, QuitFromTheTrayClosesTheSetupWizard) {
  test.on_main([&] {
    ASSERT_TRUE(services::onboarding::show_onboarding_window(app()));
    tray::handle_menu_event(app(), "quit");
  });
  EXPECT_FALSE(app().windows().exists("onboarding"));
}

TEST_F(QuitTest, QuitFromAnotherThreadCleansUpOnTheMainThread) {
  // Called from the test thread; every recorded hook call must still report the main thread, and
  // hide_main must run once.
  request_quit(app());

  EXPECT_EQ(logged("cleaning up before exit"), 1u);
  for (const auto& call : hooks.calls()) EXPECT_TRUE(call.on_main_thread) << call.hook;
  EXPECT_EQ(hooks.count("hide_main"), 1u);
}

TEST_F(QuitTest, CleanUpDroppedByTheMainThreadIsReportedAndNothingRuns) {
  // The stall keeps the main loop from running queued work. The quitter's job is queued, then
  // dropped before it can run, and the stall is only lifted after request_quit has returned.
  std::optional<testing::MainLoopStall> stall(app().loop());
  std::thread quitter([&] { request_quit(app()); });
  while (app().loop().queued_count_for_testing() == 0) std::this_thread::yield();
  app().loop().drop_queued_for_testing();
  quitter.join();
  stall.reset();

  EXPECT_EQ(logged("quit: timed out waiting for cleanup on main thread"), 1u);
  EXPECT_EQ(logged("cleaning up before exit"), 0u);
}

TEST_F(QuitTest, AnExitRequestWithoutCodeBecomesTheOrderlyQuit) {
  bool without_code_prevented = false;
  bool with_code_prevented = false;
  // The request with code 3 is let through. The one without a code is prevented and becomes the
  // orderly quit, and across all three events the cleanup is logged once.
  test.on_main([&] {
    shell::RunEvent with_code{shell::RunEvent::Kind::ExitRequested, 3, false, &with_code_prevented};
    handle_run_event(app(), with_code);
    shell::RunEvent without_code{shell::RunEvent::Kind::ExitRequested, std::nullopt, false,
                                 &without_code_prevented};
    handle_run_event(app(), without_code);
    shell::RunEvent exit{shell::RunEvent::Kind::Exit, 0, false, nullptr};
    handle_run_event(app(), exit);
  });

  EXPECT_FALSE(with_code_prevented);
  EXPECT_TRUE(without_code_prevented);
  EXPECT_EQ(logged("cleaning up before exit"), 1u);
}

TEST_F(QuitTest, ReopenShowsTheMainWindowOnlyWhenNoWindowIsVisible) {
  test.on_main([&] {
    // The third field says whether some window is visible, and only the reopen with none visible
    // shows the main window.
    for (bool visible : {true, false}) {
      shell::RunEvent reopen{shell::RunEvent::Kind::Reopen, std::nullopt, visible, nullptr};
      handle_run_event(app(), reopen);
    }
  });
  EXPECT_EQ(hooks.names(), std::vector<std::string>{"show_main"});
}

TEST(WindowEventTest, TheMainWindowsCloseOnlyHidesItAndItsFocusAsksForAnUpdateCheck) {
  struct Case {
    std::string label;
    shell::WindowEvent event;
    bool prevented;
    std::vector<std::string> hooks;
  };
  const std::vector<Case> cases = {
      {"main", {shell::WindowEvent::Kind::CloseRequested}, true, {"hide_main"}},
      {"main", {shell::WindowEvent::Kind::Focused, true}, false, {"request_update_check"}},
      {"main", {shell::WindowEvent::Kind::Focused, false}, false, {}},
      {"review", {shell::WindowEvent::Kind::CloseRequested}, false, {}},
      // No tray item was made here, as on a desktop that cannot show one: the wizard closed
      // before its end leaves the main window as the way in.
      {"onboarding", {shell::WindowEvent::Kind::CloseRequested}, false, {"show_main"}},
  };
  // c is taken by copy because prevent_close is set on it. Each case gets its own TestApp and
  // recorder, so nothing carries over between cases.
  for (auto c : cases) {
    SCOPED_TRACE(c.label +
                 (c.event.kind == shell::WindowEvent::Kind::Focused ? " focus" : " close"));
    testing::TestApp test;
    UiHooksRecorder hooks{runtime::system_clock()};
    hooks.install(test.app());
    bool prevented = false;
    // Only close requests get the flag, so focus cases leave prevented false.
    if (c.event.kind == shell::WindowEvent::Kind::CloseRequested)
      c.event.prevent_close = &prevented;
    test.on_main([&] { handle_window_event(test.app(), c.label, c.event); });
    EXPECT_EQ(prevented, c.prevented);
    EXPECT_EQ(hooks.names(), c.hooks);
  }
}

}  // namespace
}  // namespace tarnwick
