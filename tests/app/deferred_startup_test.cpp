#include "app/deferred_startup.h"

#include <gtest/gtest.h>

#include <chrono>

#include "app/ui_hooks_recorder.h"
#include "dictation/app_state.h"
#include "dictation/state.h"
#include "panels/notch_overlay.h"
#include "storage/auth_tokens.h"
#include "support/account_test_bed.h"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using testing::UiHooksRecorder;

class DeferredStartupTest : public ::testing::Test {
 protected:
  void SetUp() override { hooks.install(app()); }

  shell::App& app() { return bed.app(); }
  std::chrono::milliseconds since_start(runtime::Clock::Instant at) const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - start_);
  }

  void start() {
    app().runtime().spawn([this] {
      schedule_deferred_startup(app(), {bed.test.home().home(), std::vector<std::string>{}});
    });
  }
  // Moves the clock through the first wait and, once the overlay is shown, through the wait
  // before the greeting.
  void run_to_greeting() {
    bed.clock->wait_for_sleepers(1);
    bed.clock->advance(DEFERRED_STARTUP_DELAY);
    ASSERT_TRUE(hooks.wait_for("show_notch_overlay"));
    bed.clock->wait_for_sleepers(1);
    bed.clock->advance(NOTCH_HELLO_DELAY);
    ASSERT_TRUE(bed.test.pages().wait_for("notch:hello"));
  }
  std::size_t logged(std::string_view text) { return bed.test.logs().matching(text).size(); }

  testing::AccountTestBed bed;
  UiHooksRecorder hooks{*bed.clock};
  const runtime::Clock::Instant start_ = bed.clock->now();
};

TEST_F(DeferredStartupTest, UnansweredGreetingOpensTheWizardAfterFiveAndAHalfSeconds) {
  start();
  run_to_greeting();
  const auto overlay = hooks.wait_for("show_notch_overlay");
  ASSERT_TRUE(overlay);
  EXPECT_EQ(since_start(overlay->at), 200ms);
  EXPECT_TRUE(overlay->on_main_thread);
  const auto hello = bed.test.pages().events_named("notch:hello");
  ASSERT_EQ(hello.size(), 1u);
  EXPECT_EQ(hello[0].target, "notch");
  EXPECT_TRUE(hello[0].payload.is_null());

  bed.clock->wait_for_sleepers(1);
  bed.clock->advance(NOTCH_HELLO_TIMEOUT);

  const auto wizard = hooks.wait_for("show_onboarding_window");
  ASSERT_TRUE(wizard);
  EXPECT_EQ(since_start(wizard->at), 1000ms + 5500ms);
  EXPECT_TRUE(wizard->on_main_thread);
  EXPECT_EQ(logged("notch:hello-complete timed out; continuing startup"), 1u);
  EXPECT_EQ(hooks.count("show_whats_new_window_if_needed"), 0u);
}

TEST_F(DeferredStartupTest, TheOverlaysFirstAnswerEndsTheWait) {
  hooks.set_onboarding(false, "permissions");
  bed.sign_in("ada@example.com");
  start();
  run_to_greeting();
  bed.clock->wait_for_sleepers(1);
  bed.clock->advance(1s);
  for (int answer = 0; answer < 2; ++answer) {
    ASSERT_TRUE(app().events().emit_from_page("notch", "notch:hello-complete", nullptr));
  }

  const auto wizard = hooks.wait_for("show_onboarding_window");
  ASSERT_TRUE(wizard);
  EXPECT_EQ(since_start(wizard->at), 2000ms);
  EXPECT_EQ(logged("timed out"), 0u);
  app().runtime().wait_idle_for_testing();
  EXPECT_EQ(hooks.count("show_onboarding_window"), 1u);
}

TEST(DeferredStartupReleaseNotesTest, WithoutTheWizardTheGreetingIsFollowedByTheReleaseNotes) {
  struct Case {
    const char* name;
    bool completed;
    bool real_account;
  };
  for (const auto& c :
       {Case{"setup completed", true, false}, Case{"signed in, no step saved", false, true}}) {
    SCOPED_TRACE(c.name);
    testing::AccountTestBed bed;
    UiHooksRecorder hooks{*bed.clock};
    hooks.install(bed.app());
    hooks.set_onboarding(c.completed, std::nullopt);
    if (c.real_account) bed.sign_in("ada@example.com");
    const auto started = bed.clock->now();
    bed.app().runtime().spawn([&] {
      schedule_deferred_startup(bed.app(), {bed.test.home().home(), std::vector<std::string>{}});
    });
    bed.clock->wait_for_sleepers(1);
    bed.clock->advance(DEFERRED_STARTUP_DELAY);
    ASSERT_TRUE(hooks.wait_for("show_notch_overlay"));
    bed.clock->wait_for_sleepers(1);
    bed.clock->advance(NOTCH_HELLO_DELAY);

    const auto notes = hooks.wait_for("show_whats_new_window_if_needed");
    ASSERT_TRUE(notes);
    EXPECT_EQ(notes->at - started, 1000ms);
    EXPECT_TRUE(notes->on_main_thread);
    EXPECT_EQ(bed.test.pages().events_named("notch:hello").size(), 1u);
    bed.app().runtime().wait_idle_for_testing();
    EXPECT_EQ(hooks.count("show_onboarding_window"), 0u);
  }
}

TEST_F(DeferredStartupTest, StorageAndAccessibilityProblemsAreReportedAndStartUpGoesOn) {
  bed.test.keychain().corrupt_writes("!");
  bed.test.accessibility().set_trusted(false);
  start();
  bed.clock->wait_for_sleepers(1);
  bed.clock->advance(DEFERRED_STARTUP_DELAY);

  ASSERT_TRUE(bed.test.pages().wait_for("auth:error"));
  EXPECT_EQ(bed.test.pages().events_named("auth:error")[0].payload, "Secure storage unavailable");
  EXPECT_EQ(bed.test.state().auth_error.lock().value()->value_or(""),
            "Secure storage is unavailable, so your sign-in can't be saved. Please reinstall or "
            "report this.");
  const auto failure = bed.test.logs().matching("secure storage self-check FAILED: ");
  ASSERT_EQ(failure.size(), 1u);
  EXPECT_EQ(failure[0].level, log::Level::Error);
  EXPECT_EQ(logged("Accessibility permission not granted \u2014 auto-paste will copy to clipboard "
                   "until enabled"),
            1u);
  EXPECT_TRUE(hooks.wait_for("show_notch_overlay"));
}

TEST_F(DeferredStartupTest, ASignedInStartRenewsADueSessionAndSyncsTheWords) {
  hooks.set_onboarding(true, std::nullopt);
  bed.sign_in("ada@example.com", /*seconds_left=*/60);
  start();
  run_to_greeting();
  ASSERT_TRUE(hooks.wait_for("show_whats_new_window_if_needed"));
  app().runtime().wait_idle_for_testing();

  EXPECT_EQ(bed.test.pages().events_named("auth:updated").size(), 1u);

  std::vector<std::string> requests;
  for (const auto& request : bed.stub.requests())
    requests.push_back(request.method + " " + request.path);
  EXPECT_NE(std::find(requests.begin(), requests.end(), "POST /v1/auth/refresh"), requests.end());
  EXPECT_NE(std::find(requests.begin(), requests.end(), "GET /v1/me/words"), requests.end());
  EXPECT_EQ(logged("launch token warm-up failed"), 0u);
}

TEST_F(DeferredStartupTest, APendingSignOutIsSentAgainBeforeTheOverlayShows) {
  namespace store = storage::auth_tokens;
  const auto revoked = bed.stub.create_session("ada@example.com", bed.now() + 3600);
  ASSERT_TRUE(store::save_pending_desktop_revocation(bed.test.keychain(), revoked.refresh_token));
  start();
  bed.clock->wait_for_sleepers(1);
  bed.clock->advance(DEFERRED_STARTUP_DELAY);
  ASSERT_TRUE(hooks.wait_for("show_notch_overlay"));

  EXPECT_FALSE(bed.test.keychain().contains(store::SERVICE, store::REVOCATION_ITEM));
  std::size_t revocations = 0;
  for (const auto& request : bed.stub.requests()) revocations += request.path == "/v1/auth/revoke";
  EXPECT_EQ(revocations, 1u);
}

TEST_F(DeferredStartupTest, DeferredUiHidesTheBarAndRegistersThePreviewShortcut) {
  const bool observers_registered_before = notch_overlay::NOTCH_OBSERVER_REGISTERED.load();
  for (int run = 0; run < 2; ++run) init_deferred_ui_on_main_thread(app());
  bed.test.on_main([] {});

  EXPECT_EQ(hooks.count("hide_companion"), 2u);
  EXPECT_TRUE(hooks.wait_for("hide_companion")->on_main_thread);
  EXPECT_TRUE(notch_overlay::NOTCH_OBSERVER_REGISTERED.load());
  EXPECT_EQ(hooks.count("register_overlay_observers"), observers_registered_before ? 0u : 1u);
  EXPECT_EQ(logged("notch overlay workspace observer registered"),
            observers_registered_before ? 0u : 1u);
  EXPECT_EQ(logged("failed to register notch preview shortcut: "), 1u);  // the second run's

  ASSERT_TRUE(app().global_shortcuts().deliver("Alt+Shift+N", shell::ShortcutState::Pressed));
  ASSERT_TRUE(app().global_shortcuts().deliver("Alt+Shift+N", shell::ShortcutState::Released));
  const auto toggles = bed.test.pages().events_named("notch:preview-toggle");
  ASSERT_EQ(toggles.size(), 1u);
  EXPECT_EQ(toggles[0].target, "notch");
}

TEST_F(DeferredStartupTest, DeferredUiLeavesTheBarOfADictationUnderWayOnScreen) {
  {
    auto session = bed.test.state().dictation.lock();
    (*session)->transition(dictation::state::DictationEvent::Start);
    (*session)->transition(dictation::state::DictationEvent::Started);
  }
  init_deferred_ui_on_main_thread(app());
  bed.test.on_main([] {});

  // It ran: the preview shortcut is there.
  EXPECT_TRUE(app().global_shortcuts().deliver("Alt+Shift+N", shell::ShortcutState::Pressed));
  EXPECT_EQ(hooks.count("hide_companion"), 0u);
}

}  // namespace
}  // namespace tarnwick
