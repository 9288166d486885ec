/*
 * Tests the onboarding wizard's commands as the onboarding window would call them, with a
 * WizardStore standing in for the saved settings. Stored progress is read strictly. Finishing and
 * resetting update the store and open or close the wizard, main and what's-new windows, depending
 * on the last seen version. Permission answers from fake platform probes are mapped to page
 * values, and only the microphone and accessibility privacy panes may be opened.
 */
#include <gtest/gtest.h>

#include "commands/wizard_store.h"
#include "config/version.h"
#include "platform/microphone_permission.h"
#include "support/test_app.h"
#include "text/ax/macos.h"

namespace tarnwick::commands::onboarding {
namespace {

using nlohmann::json;

class OnboardingWizardTest : public ::testing::Test {
 protected:
  std::expected<json, std::string> invoke(const std::string& command, json args = json::object()) {
    // Commands carry the onboarding window's label, as calls from the wizard page do.
    return test_.invoke(command, std::move(args), "onboarding");
  }
  std::optional<shell::WindowState> window(std::string_view label) {
    return test_.app().windows().get(label);
  }
  // Collects the payloads of tray:navigate events in the order they were sent.
  std::vector<json> navigations() {
    std::vector<json> targets;
    for (const auto& event : test_.pages().events_named("tray:navigate")) {
      targets.push_back(event.payload);
    }
    return targets;
  }

  testing::TestApp test_;
  testing::WizardStore store_{test_};
};

TEST_F(OnboardingWizardTest, StoredProgressIsReadStrictly) {
  struct Case {
    json stored;
    json state;
  };
  // Only a boolean completed flag and a string step are taken. The string "true", the number 1, a
  // number step or an array step all read as not completed with no step.
  const Case cases[] = {
      {{{"onboardingCompleted", nullptr}, {"onboardingStep", nullptr}},
       {{"completed", false}, {"step", nullptr}}},
      {{{"onboardingCompleted", "true"}, {"onboardingStep", 3}},
       {{"completed", false}, {"step", nullptr}}},
      {{{"onboardingCompleted", 1}, {"onboardingStep", json::array({"permissions"})}},
       {{"completed", false}, {"step", nullptr}}},
      {{{"onboardingCompleted", true}, {"onboardingStep", "permissions"}},
       {{"completed", true}, {"step", "permissions"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    store_.put(c.stored);
    EXPECT_EQ(invoke("get_onboarding_state"), c.state);
  }
}

TEST_F(OnboardingWizardTest, StepIsStoredAsGiven) {
  // Any string is stored verbatim, while a number is refused.
  EXPECT_EQ(invoke("set_onboarding_step", {{"step", "any text"}}), json(nullptr));
  EXPECT_EQ(store_.on_disk("onboardingStep"), json("any text"));
  EXPECT_FALSE(invoke("set_onboarding_step", {{"step", 2}}));
}

// Finishing seeds the running version unless an older one is stored; then the notes in between
// open, and the older version stays until they are dismissed.
TEST_F(OnboardingWizardTest, FinishFollowsTheStoredVersion) {
  struct Case {
    json stored;
    json stored_after;
    bool notes_open;
  };
  const std::string running(config::version());
  // With nothing stored, finishing seeds the running version. The same version stays unchanged,
  // and an older one is kept while the what's-new window opens.
  const Case cases[] = {
      {nullptr, running, false},
      {running, running, false},
      {"0.5.4", "0.5.4", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    store_.put({{"lastSeenVersion", c.stored}, {"onboardingStep", "done"}});
    // Reset reopens the wizard but clears the stored version, so the case's version is stored
    // again afterwards.
    ASSERT_EQ(invoke("reset_onboarding"), json(nullptr));
    store_.put({{"lastSeenVersion", c.stored}});
    ASSERT_TRUE(window("onboarding"));

    EXPECT_EQ(invoke("finish_onboarding", {{"openSettings", false}}), json(nullptr));

    EXPECT_EQ(store_.on_disk("onboardingCompleted"), json(true));
    // Finishing removes the saved step once completion is recorded.
    EXPECT_EQ(store_.on_disk("onboardingStep"), std::nullopt);
    EXPECT_EQ(store_.on_disk("lastSeenVersion"), c.stored_after);
    EXPECT_FALSE(window("onboarding"));
    EXPECT_TRUE(window("main")->visible);
    EXPECT_EQ(window("whats-new").has_value(), c.notes_open);
    if (c.notes_open) {
      // Dismissing the notes raises the stored version to the running one and closes their window.
      EXPECT_EQ(invoke("dismiss_whats_new"), json(nullptr));
      EXPECT_EQ(store_.on_disk("lastSeenVersion"), json(running));
      EXPECT_FALSE(window("whats-new"));
    }
  }
}

TEST_F(OnboardingWizardTest, FinishWithSettingsEndsOnSettings) {
  // Clearing earlier events leaves only this finish's navigations.
  test_.pages().clear();
  EXPECT_EQ(invoke("finish_onboarding", {{"openSettings", true}}), json(nullptr));
  ASSERT_FALSE(navigations().empty());
  // The last navigation is to settings, so that is where the user ends up.
  EXPECT_EQ(navigations().back(), json("settings"));
}

TEST_F(OnboardingWizardTest, ResetForgetsEverythingAndReopensTheWizard) {
  ASSERT_EQ(invoke("finish_onboarding", {{"openSettings", false}}), json(nullptr));
  // The step is stored after finishing so the reset has all three keys to clear.
  store_.put({{"onboardingStep", "shortcut"}});

  EXPECT_EQ(invoke("reset_onboarding"), json(nullptr));

  for (const auto* key : {"onboardingCompleted", "onboardingStep", "lastSeenVersion"}) {
    EXPECT_EQ(store_.on_disk(key), std::nullopt) << key;
  }
  const auto wizard = window("onboarding");
  ASSERT_TRUE(wizard);
  // The reopened wizard is a fixed 560 × 640 frameless, transparent window, kept on top, shown and
  // focused.
  EXPECT_EQ(wizard->url, "index.html?window=onboarding");
  EXPECT_EQ(wizard->title, "Welcome to TarnWick");
  EXPECT_EQ(std::pair(wizard->width, wizard->height), std::pair(560.0, 640.0));
  EXPECT_FALSE(wizard->decorations);
  EXPECT_FALSE(wizard->resizable);
  EXPECT_TRUE(wizard->transparent);
  EXPECT_TRUE(wizard->always_on_top);
  EXPECT_TRUE(wizard->visible && wizard->focused);
}

// The page shows nothing when finishing fails: the log keeps the reason and the wizard stays.
TEST_F(OnboardingWizardTest, FailedFinishIsLoggedAndKeepsTheWizard) {
  ASSERT_EQ(invoke("reset_onboarding"), json(nullptr));
  // With the store unable to save, finishing fails with a "cannot write" error.
  store_.make_unsavable();

  const auto finished = invoke("finish_onboarding", {{"openSettings", false}});

  ASSERT_FALSE(finished);
  EXPECT_NE(finished.error().find("cannot write"), std::string::npos) << finished.error();
  // The error is logged exactly once, since the page shows nothing.
  EXPECT_EQ(test_.logs().matching("failed to finish onboarding: " + finished.error()).size(), 1u);
  EXPECT_TRUE(window("onboarding"));
  // The main window stays hidden, because finishing did not complete.
  EXPECT_FALSE(window("main")->visible);
}

TEST_F(OnboardingWizardTest, PermissionStatusMapsTheSystemAnswers) {
  using platform::MicrophoneStatus;
  struct Case {
    MicrophoneStatus mic;
    bool trusted;
    json status;
  };
  // Authorized maps to granted and NotDetermined to notDetermined. Denied, Restricted and an
  // unknown value such as 7 all map to denied, and accessibility trust passes straight through.
  const Case cases[] = {
      {MicrophoneStatus::Authorized, true, {{"mic", "granted"}, {"accessibility", true}}},
      {MicrophoneStatus::NotDetermined,
       false,
       {{"mic", "notDetermined"}, {"accessibility", false}}},
      {MicrophoneStatus::Denied, false, {{"mic", "denied"}, {"accessibility", false}}},
      {MicrophoneStatus::Restricted, true, {{"mic", "denied"}, {"accessibility", true}}},
      {static_cast<MicrophoneStatus>(7), false, {{"mic", "denied"}, {"accessibility", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status.dump());
    test_.microphone_permission().set_status(c.mic);
    test_.accessibility().set_trusted(c.trusted);
    EXPECT_EQ(invoke("get_permission_status"), c.status);
  }
}

TEST_F(OnboardingWizardTest, MicrophoneRequestGoesToTheSystem) {
  test_.microphone_permission().set_status(platform::MicrophoneStatus::NotDetermined);
  EXPECT_EQ(invoke("request_mic_permission"), json(nullptr));
  test_.on_main([] {});  // the request was queued behind the command on the main thread
  // The command asks the system exactly once.
  EXPECT_EQ(test_.microphone_permission().request_count(), 1);
}

TEST_F(OnboardingWizardTest, OnlyTheTwoPrivacyPanesOpen) {
  using platform::PrivacyPane;
  struct Case {
    std::string pane;
    std::expected<json, std::string> answer;
    std::vector<PrivacyPane> opened;
  };
  // Pane names are case-sensitive: "Microphone" and "camera" are refused with the name in the
  // message, and nothing opens.
  const Case cases[] = {
      {"accessibility", json(nullptr), {PrivacyPane::Accessibility}},
      {"microphone", json(nullptr), {PrivacyPane::Microphone}},
      {"Microphone", std::unexpected(std::string("unknown privacy pane: Microphone")), {}},
      {"camera", std::unexpected(std::string("unknown privacy pane: camera")), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pane);
    const auto before = test_.privacy_settings().opened().size();
    EXPECT_EQ(invoke("open_privacy_settings", {{"pane", c.pane}}), c.answer);
    const auto opened = test_.privacy_settings().opened();
    // Only the panes opened by this call are compared, by skipping the ones recorded before it.
    EXPECT_EQ(std::vector<PrivacyPane>(opened.begin() + static_cast<long>(before), opened.end()),
              c.opened);
  }
  // Nothing goes through the generic opener; panes are opened only through the privacy settings
  // service.
  EXPECT_TRUE(test_.opener().opened().empty());
}

TEST_F(OnboardingWizardTest, SettingsThatCannotBeOpenedAreAnsweredAsSuch) {
  for (const auto* pane : {"microphone", "accessibility"}) {
    SCOPED_TRACE(pane);
    // The service's failure message is passed to the page verbatim, and a failed open is not
    // recorded as opened.
    test_.privacy_settings().fail_next_open("This desktop has no input settings to open");
    EXPECT_EQ(invoke("open_privacy_settings", {{"pane", pane}}),
              std::unexpected(std::string("This desktop has no input settings to open")));
  }
  EXPECT_TRUE(test_.privacy_settings().opened().empty());
}

}  // namespace
}  // namespace tarnwick::commands::onboarding
