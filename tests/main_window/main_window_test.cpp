/*
 * Tests main_window's show, hide and toggle operations and its delayed update-check request.
 * Results are checked through the window state, the dock's activation policy, the events sent to
 * pages and the log. The fixture builds the test app with the program's handle_window_event and a
 * ManualClock, so the update-check delay runs out only when a test advances the clock. Operations
 * run on the main thread through on_main, and each assertion reads state after they have finished.
 */
#include "main_window/main_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/run_events.h"
#include "base/event_names.h"
#include "main_window/update_check_request.h"
#include "support/test_app.h"
#include "tray/tray.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using platform::ActivationPolicy;

// The app with the program's own window-event handling, on a clock that moves only when told.
class MainWindowTest : public ::testing::Test {
 protected:
  // clock_ is declared before test_, so it is already built when it is handed to the app's
  // options. The test then advances the same clock the app sleeps on.
  MainWindowTest()
      : clock_(std::make_shared<runtime::ManualClock>()),
        test_(testing::TestAppOptions{.clock = clock_,
                                      .window_event_handler = handle_window_event}) {}

  shell::App& app() { return test_.app(); }
  // Assumes the "main" window still exists; the test that closes it never calls this.
  shell::WindowState main() { return app().windows().get("main").value(); }
  // Takes a plain function pointer, so the main_window free functions can be passed directly. The
  // lambda captures this so that app() is looked up when the task runs on the main thread.
  void on_main(void (*operation)(shell::App&)) {
    test_.on_main([this, operation] { operation(app()); });
  }
  // Plays a window event and waits until the main thread has handled it.
  void window_event(shell::WindowEvent event) {
    app().send_window_event("main", event);
    test_.on_main([] {});
  }
  std::vector<std::string> names_of_sent_events() {
    std::vector<std::string> names;
    for (const auto& event : test_.pages().events()) names.push_back(event.name);
    return names;
  }
  std::size_t update_checks() {
    return test_.pages().events_named(event_names::APP_UPDATE_CHECK_REQUESTED).size();
  }
  // Lets the pending delay run out and waits for the event it sends.
  void finish_delay(std::size_t expected_events, std::chrono::milliseconds remaining) {
    // expected_events is the total number of check events so far, not the number new in this call.
    // The idle wait lets the delayed task finish, so its pending flag is settled before the test
    // asserts.
    clock_->advance(remaining);
    ASSERT_TRUE(test_.pages().wait_for(event_names::APP_UPDATE_CHECK_REQUESTED, expected_events));
    ASSERT_TRUE(app().runtime().wait_tasks_idle_for_testing(10s));
  }

  std::shared_ptr<runtime::ManualClock> clock_;
  testing::TestApp test_;
};

// wait_for_sleepers(1) makes sure the delay task is asleep before time moves. The focus at 400ms
// adds no second check, and 350ms more (400 + 350 = 750, the full delay the next test waits) fires
// exactly one.
TEST_F(MainWindowTest, AShowAndAFocusWithinTheDelayAskForOneUpdateCheck) {
  on_main(main_window::show_main);
  clock_->wait_for_sleepers(1);
  clock_->advance(400ms);
  window_event({shell::WindowEvent::Kind::Focused, true});
  EXPECT_EQ(update_checks(), 0u);

  finish_delay(1, 350ms);
  EXPECT_EQ(update_checks(), 1u);
  EXPECT_FALSE(main_window::update_check_pending_for_testing(app()));
}

// After the first check fires, another 50ms passes, so the second request starts a fresh delay
// that needs its own full 750ms. The expected total then becomes 2.
TEST_F(MainWindowTest, RequestsFurtherApartThanTheDelayAskOnceEach) {
  main_window::request_update_check(app());
  clock_->wait_for_sleepers(1);
  finish_delay(1, 750ms);
  clock_->advance(50ms);

  main_window::request_update_check(app());
  clock_->wait_for_sleepers(1);
  finish_delay(2, 750ms);
  EXPECT_EQ(update_checks(), 2u);
}

TEST_F(MainWindowTest, ACloseRequestHidesAndTheNextShowSendsThePageHome) {
  on_main(main_window::show_main);
  EXPECT_TRUE(main().visible);
  EXPECT_EQ(test_.dock().policy(), ActivationPolicy::Regular);

  // A close request hides the window instead of destroying it, and the dock drops to Accessory.
  window_event({shell::WindowEvent::Kind::CloseRequested});
  ASSERT_TRUE(app().windows().exists("main"));
  EXPECT_FALSE(main().visible);
  EXPECT_EQ(test_.dock().policy(), ActivationPolicy::Accessory);

  test_.pages().clear();
  on_main(main_window::show_main);
  // A show after a hide first navigates the page to "home" and then sends panel:show with a null
  // payload, in that order.
  EXPECT_EQ(names_of_sent_events(), (std::vector<std::string>{"tray:navigate", "panel:show"}));
  const auto events = test_.pages().events();
  EXPECT_EQ(events[0].payload, "home");
  EXPECT_EQ(events[1].payload, nullptr);
}

TEST_F(MainWindowTest, ToggleHidesOnlyAWindowThatIsVisibleAndFocused) {
  const struct {
    bool visible;
    bool focused;
    bool shown_after;
  } cases[] = {{false, false, true}, {true, false, true}, {true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "visible " << c.visible << ", focused " << c.focused);
    app().windows().update("main", [&](shell::WindowState& window) {
      window.visible = c.visible;
      window.focused = c.focused;
    });
    test_.pages().clear();
    on_main(main_window::toggle_main);
    EXPECT_EQ(main().visible, c.shown_after);
    EXPECT_EQ(main().focused, c.shown_after);
    EXPECT_EQ(test_.dock().policy(),
              c.shown_after ? ActivationPolicy::Regular : ActivationPolicy::Accessory);
    EXPECT_EQ(test_.pages().events_named(event_names::PANEL_SHOW).size(), c.shown_after ? 1u : 0u);
  }
}

// handle_menu_event is called from the test thread. The empty main-thread task waits for whatever
// it queued there.
TEST_F(MainWindowTest, TheTrayOpenItemShowsTheWindowFromAnyThread) {
  tray::handle_menu_event(app(), "open");
  test_.on_main([] {});
  EXPECT_TRUE(main().visible);
  EXPECT_EQ(test_.dock().policy(), ActivationPolicy::Regular);
  EXPECT_EQ(test_.pages().events_named(event_names::TRAY_NAVIGATE).size(), 1u);
}

// With "main" closed, each operation logs its own "not found" line and touches neither the dock,
// the pages nor the update check.
TEST_F(MainWindowTest, WithoutTheWindowNothingChanges) {
  app().windows().close("main");
  for (const auto operation :
       {main_window::show_main, main_window::hide_main, main_window::toggle_main}) {
    on_main(operation);
  }
  EXPECT_TRUE(test_.dock().history().empty());
  EXPECT_TRUE(test_.pages().events().empty());
  EXPECT_FALSE(main_window::update_check_pending_for_testing(app()));
  for (const auto* name : {"show_main", "hide_main", "toggle_main"}) {
    EXPECT_EQ(test_.logs().matching(std::string(name) + ": main window not found").size(), 1u);
  }
}

// The refusal is logged with its message, and the show still goes ahead.
TEST_F(MainWindowTest, ARefusedDockChangeIsLoggedAndTheWindowStillShows) {
  test_.dock().refuse_next("policy refused");
  on_main(main_window::show_main);
  EXPECT_TRUE(main().visible);
  EXPECT_EQ(test_.logs()
                .matching("set_dock_presence(visible=true): failed to set activation policy: "
                          "policy refused")
                .size(),
            1u);
}

// With the runtime shut down the request cannot be scheduled, and the pending flag stays false
// rather than stuck true.
TEST_F(MainWindowTest, ARequestThatCannotBeScheduledDoesNotBlockLaterOnes) {
  app().runtime().shutdown();
  main_window::request_update_check(app());
  EXPECT_FALSE(main_window::update_check_pending_for_testing(app()));
}

}  // namespace
}  // namespace tarnwick
