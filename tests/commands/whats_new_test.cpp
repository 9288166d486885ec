/*
 * Drives the what's-new window of a TestApp through the startup hook and the whats-new commands,
 * after setting the onboarding flag and the last seen version in the settings store. start_up runs
 * the hook on the main thread, invoke sends commands as the whats-new window, and each check reads
 * the window list or the settings file on disk. The cases cover when the window opens at start,
 * its shape and notes, dismissal, opening by hand, a failed save and a version with no notes.
 */
#include "services/whats_new/whats_new.h"

#include <gtest/gtest.h>

#include "commands/wizard_store.h"
#include "config/version.h"
#include "main_window/ui_hooks.h"
#include "support/test_app.h"

namespace tarnwick::commands::whats_new {
namespace {

using nlohmann::json;

class WhatsNewTest : public ::testing::Test {
 protected:
  // Every command goes with an empty argument object and the whats-new window as its caller.
  std::expected<json, std::string> invoke(const std::string& command) {
    return test_.invoke(command, json::object(), "whats-new");
  }
  void start_up() {
    test_.on_main([this] {
      ui_hooks::ui_hooks_of(test_.app()).show_whats_new_window_if_needed(test_.app());
    });
  }
  bool window_open() { return test_.app().windows().exists("whats-new"); }
  // Keeps only each release's version, in the order the notes list them.
  std::vector<std::string> versions(const json& notes) {
    std::vector<std::string> names;
    for (const auto& release : notes) names.push_back(release["version"]);
    return names;
  }

  testing::TestApp test_;
  testing::WizardStore store_{test_};
};

TEST_F(WhatsNewTest, StartUpGateFollowsSetupAndTheStoredVersion) {
  struct Case {
    json completed;
    json stored;
    bool opens;
    json stored_after;
  };
  // Set up with nothing stored, the running version is stored as seen.
  const std::string running(config::version());
  // Each row is the setup flag, the stored version, whether the window opens, and the version on
  // disk afterwards; null leaves a key absent. Only a boolean true flag with a stored version
  // other than the running one opens it, and opening leaves that stored version as it was.
  const Case cases[] = {
      {nullptr, nullptr, false, nullptr}, {true, nullptr, false, running},
      {true, running, false, running},    {"true", "0.5.4", false, "0.5.4"},
      {true, "0.5.4", true, "0.5.4"},     {true, "0.4.0", true, "0.4.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.completed.dump() + " " + c.stored.dump());
    store_.put({{"onboardingCompleted", c.completed}, {"lastSeenVersion", c.stored}});
    // Closing first means a window left open by the previous row cannot satisfy this row's check.
    test_.app().windows().close("whats-new");

    start_up();

    EXPECT_EQ(window_open(), c.opens);
    EXPECT_EQ(store_.on_disk("lastSeenVersion").value_or(nullptr), c.stored_after);
  }
}

TEST_F(WhatsNewTest, WindowOpensUntilDismissed) {
  store_.put({{"onboardingCompleted", true}, {"lastSeenVersion", "0.5.4"}});
  start_up();
  ASSERT_TRUE(window_open());
  const auto window = *test_.app().windows().get("whats-new");
  EXPECT_EQ(window.url, "index.html?window=whats-new");
  EXPECT_EQ(window.title, "What's New in TarnWick");
  EXPECT_EQ(std::pair(window.width, window.height), std::pair(640.0, 760.0));
  EXPECT_FALSE(window.decorations || window.resizable || window.always_on_top);
  EXPECT_TRUE(window.transparent && window.visible && window.focused);
  // With 0.5.4 last seen, the notes hold the two later releases, newest first.
  EXPECT_EQ(versions(invoke("get_release_notes").value()),
            (std::vector<std::string>{"0.5.6", "0.5.5"}));

  // Quitting without dismissing: the next start opens it again.
  test_.app().windows().close("whats-new");
  start_up();
  EXPECT_TRUE(window_open());

  // A successful dismiss answers null, closes the window, shows the main window and stores the
  // running version.
  EXPECT_EQ(invoke("dismiss_whats_new"), json(nullptr));
  EXPECT_FALSE(window_open());
  EXPECT_TRUE(test_.app().windows().get("main")->visible);
  EXPECT_EQ(store_.on_disk("lastSeenVersion"), json(std::string(config::version())));
  start_up();
  EXPECT_FALSE(window_open());

  // Opened by hand afterwards, it shows the running version's own notes.
  EXPECT_EQ(invoke("open_whats_new_window"), json(nullptr));
  EXPECT_TRUE(window_open());
  EXPECT_EQ(versions(invoke("get_release_notes").value()), (std::vector<std::string>{"0.5.6"}));
}

TEST_F(WhatsNewTest, OpeningAgainDoesNotMoveTheWindow) {
  ASSERT_EQ(invoke("open_whats_new_window"), json(nullptr));
  // Moving and unfocusing the window lets the second open prove it keeps the position but takes
  // focus again.
  test_.app().windows().update("whats-new", [](shell::WindowState& window) {
    window.x = 12;
    window.y = 34;
    window.focused = false;
  });
  ASSERT_EQ(invoke("open_whats_new_window"), json(nullptr));
  const auto window = *test_.app().windows().get("whats-new");
  EXPECT_EQ(std::pair(window.x, window.y), std::pair(12.0, 34.0));
  EXPECT_TRUE(window.focused);
}

TEST_F(WhatsNewTest, DismissThatCannotStoreKeepsTheWindow) {
  ASSERT_EQ(invoke("open_whats_new_window"), json(nullptr));
  // A folder now stands where the settings file goes, so the dismiss cannot store the version and
  // must leave the window open.
  store_.make_unsavable();

  const auto dismissed = invoke("dismiss_whats_new");

  ASSERT_FALSE(dismissed);
  EXPECT_TRUE(dismissed.error().starts_with("failed to save lastSeenVersion: cannot write"))
      << dismissed.error();
  EXPECT_TRUE(window_open());
}

TEST_F(WhatsNewTest, VersionWithoutNotesOpensNothingAndSaysSo) {
  test_.on_main([this] {
    // Forced with 0.5.4 as last seen and 9.9.9 as running, the call answers true yet opens
    // nothing, logs the skip exactly once and stores no version.
    EXPECT_TRUE(
        services::whats_new::show_whats_new_window_if_needed_forced(test_.app(), "0.5.4", "9.9.9"));
  });
  EXPECT_FALSE(window_open());
  EXPECT_EQ(
      test_.logs()
          .matching("no release notes found for v9.9.9 (since Some(\"0.5.4\")) \u2014 skipping "
                    "what's-new window")
          .size(),
      1u);
  EXPECT_EQ(store_.on_disk("lastSeenVersion"), std::nullopt);
}

}  // namespace
}  // namespace tarnwick::commands::whats_new
