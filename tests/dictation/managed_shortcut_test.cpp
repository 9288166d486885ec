/*
 * Tests the one managed global dictation shortcut. update_global_shortcut trims the text,
 * registers it once, replaces or removes an earlier registration, and records the result in the
 * process-wide managed_shortcut_slot::SLOT. The fixture unregisters before and after each test
 * because that slot outlives a TestApp. Further tests use the update_global_shortcut and
 * get_shortcut_registration commands, and a keyboard whose keys can be held elsewhere, to check
 * how a refused registration is reported and broadcast. The last test checks that a poisoned slot
 * refuses any change.
 */
#include "dictation/managed_shortcut.h"

#include <gtest/gtest.h>

#include <set>

#include "shell/shortcut_keyboard.h"
#include "shell/shortcut_keys.h"
#include "support/test_app.h"

namespace tarnwick::shortcuts {
namespace {

class DictationShortcutTest : public ::testing::Test {
 protected:
  DictationShortcutTest() {
    unregister_managed_shortcut(app_.app());  // the slot is process-wide
  }
  // Unregistering afterwards as well keeps one test's shortcut from reaching the next.
  ~DictationShortcutTest() override { unregister_managed_shortcut(app_.app()); }

  std::vector<std::string> registered() { return app_.app().global_shortcuts().registered(); }
  std::size_t registration_logs() {
    return app_.logs().matching("global shortcut registered: ").size();
  }

  testing::TestApp app_;
};

TEST_F(DictationShortcutTest, TrimmedTextIsRegisteredOnceAndARepeatIsSilent) {
  ASSERT_TRUE(update_global_shortcut(app_.app(), "  Alt+Space  "));
  // The padded and plain texts are the same shortcut after trimming, so this call neither
  // registers again nor logs.
  ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));

  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
  EXPECT_EQ((*managed_shortcut_slot::SLOT.lock())->registered, "Alt+Space");
  const auto logs = app_.logs().matching("global shortcut registered: ");
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].message, "global shortcut registered: Alt+Space");
  EXPECT_EQ(logs[0].target, "tarnwick_lib::shortcuts");
}

TEST_F(DictationShortcutTest, NoneOrBlankLeavesNoShortcut) {
  for (const std::optional<std::string>& none :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("   ")}) {
    ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));
    // An absent, empty or whitespace-only text each removes the Alt+Space registered just before
    // and leaves the slot equal to a default ManagedShortcut.
    ASSERT_TRUE(update_global_shortcut(app_.app(), none));
    EXPECT_TRUE(registered().empty());
    EXPECT_EQ(**managed_shortcut_slot::SLOT.lock(), ManagedShortcut{});
  }
}

TEST_F(DictationShortcutTest, UnparsableTextLeavesNoShortcutUntilAGoodOne) {
  ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));
  // An unknown key fails with the parser's reason, and the earlier Alt+Space is dropped rather
  // than kept.
  const auto failed = update_global_shortcut(app_.app(), "Alt+Nope");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "failed to register shortcut 'Alt+Nope': unknown key 'Nope'");
  EXPECT_TRUE(registered().empty());

  ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));
  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
  // Registering again after the failure is not a repeat, so it logs a second registration.
  EXPECT_EQ(registration_logs(), 2u);
}

TEST_F(DictationShortcutTest, AfterQuitThePreviousTextRegistersAfresh) {
  ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));
  unregister_managed_shortcut(app_.app());
  EXPECT_TRUE(registered().empty());
  // Once unregistered, the same text is not taken as a repeat and registers again.
  ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));
  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
}

TEST_F(DictationShortcutTest, CommandAnswersNullOrTheRegistrationError) {
  EXPECT_EQ(app_.invoke("update_global_shortcut", {{"shortcut", "Alt+Space"}}).value(), nullptr);
  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
  // The command answers null on success, and leaving out "shortcut" counts as none and removes the
  // registration.
  EXPECT_EQ(app_.invoke("update_global_shortcut", {}).value(), nullptr);
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(app_.invoke("update_global_shortcut", {{"shortcut", "Bogus+K"}}).error(),
            "failed to register shortcut 'Bogus+K': unknown modifier 'Bogus'");
}

// A desktop keyboard on which other applications hold some keys, as a window manager holds
// Alt+Space for its window menu.
class HeldKeysKeyboard final : public shell::ShortcutKeyboard {
 public:
  explicit HeldKeysKeyboard(std::set<std::string> held) : held_(std::move(held)) {}
  // Refuses any accelerator whose text is in held_, with a reason naming it, and otherwise hands
  // back an empty grab. The key handler is ignored.
  std::expected<std::unique_ptr<shell::ShortcutGrab>, std::string> grab(
      const shell::Accelerator& accelerator, KeyHandler) override {
    const auto text = accelerator.to_string();
    if (held_.contains(text)) return std::unexpected("another application holds " + text);
    return std::make_unique<shell::ShortcutGrab>();
  }

 private:
  std::set<std::string> held_;
};

TEST_F(DictationShortcutTest, RegistrationAnswersTheHeldTextAndItsReasonUntilOtherKeysAreTaken) {
  shell::use_shortcut_keyboard(
      app_.app(), std::make_shared<HeldKeysKeyboard>(std::set<std::string>{"Alt+Space"}));
  const auto registration = [&] { return app_.invoke("get_shortcut_registration").value(); };
  const auto settings_updates = [&] {
    return app_.pages().events_named("settings:updated").size();
  };
  EXPECT_EQ(registration(), nlohmann::json({{"shortcut", nullptr}, {"error", nullptr}}));

  struct Step {
    std::optional<std::string> shortcut;
    std::optional<std::string> failure;
    nlohmann::json answer;
    std::size_t updates;  // "settings:updated" so far: one for each change of the answer
  };
  const nlohmann::json none = nullptr;
  // A refused text is still reported as the shortcut, with the keyboard's bare reason as its error
  // and without the "failed to register shortcut" prefix the command's failure carries. Only a
  // change of that answer fires "settings:updated".
  const Step steps[] = {
      {" Alt+Space ",
       "failed to register shortcut 'Alt+Space': another application holds Alt+Space",
       {{"shortcut", "Alt+Space"}, {"error", "another application holds Alt+Space"}},
       1},
      // The same refusal again changes nothing the pages show.
      {"Alt+Space",
       "failed to register shortcut 'Alt+Space': another application holds Alt+Space",
       {{"shortcut", "Alt+Space"}, {"error", "another application holds Alt+Space"}},
       1},
      {"Control+Alt+D", std::nullopt, {{"shortcut", "Control+Alt+D"}, {"error", none}}, 2},
      {"Control+Alt+D", std::nullopt, {{"shortcut", "Control+Alt+D"}, {"error", none}}, 2},
      {"Alt+Space",
       "failed to register shortcut 'Alt+Space': another application holds Alt+Space",
       {{"shortcut", "Alt+Space"}, {"error", "another application holds Alt+Space"}},
       3},
      {std::nullopt, std::nullopt, {{"shortcut", none}, {"error", none}}, 4},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.shortcut.value_or("(none)"));
    const auto updated = app_.invoke(
        "update_global_shortcut",
        {{"shortcut", step.shortcut ? nlohmann::json(*step.shortcut) : nlohmann::json()}});
    // A successful update is compared as no failure.
    EXPECT_EQ(updated ? std::nullopt : std::optional(updated.error()), step.failure);
    EXPECT_EQ(registration(), step.answer);
    EXPECT_EQ(settings_updates(), step.updates);
  }
  // A refused text is no registered one: nothing is left for the key controls to play.
  EXPECT_TRUE(registered().empty());
  // current_shortcut reports nothing after the refused text and the final removal.
  EXPECT_EQ(current_shortcut().value(), std::nullopt);
}

TEST(DictationShortcutDeathTest, PoisonedSlotRefusesChanges) {
  // The threadsafe style runs the death test in a fresh run of the test binary, so poisoning the
  // process-wide slot there leaves the parent's slot usable.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child exits with 0 only if the update failed with the lock error and nothing was
  // registered. std::_Exit ends it at once with that verdict, without running destructors.
  EXPECT_EXIT(
      {
        testing::TestAppOptions options;
        options.run_loop = false;
        testing::TestApp app(options);
        managed_shortcut_slot::SLOT.poison_for_testing();
        const auto updated = update_global_shortcut(app.app(), "Alt+Space");
        unregister_managed_shortcut(app.app());
        const bool refused =
            !updated &&
            updated.error() ==
                "failed to lock shortcut state: poisoned lock: another task failed inside" &&
            app.app().global_shortcuts().registered().empty();
        std::_Exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarnwick::shortcuts
