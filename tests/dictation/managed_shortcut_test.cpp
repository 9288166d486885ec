#include "dictation/managed_shortcut.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace tarnwick::shortcuts {
namespace {

class DictationShortcutTest : public ::testing::Test {
 protected:
  DictationShortcutTest() {
    unregister_managed_shortcut(app_.app());  // the slot is process-wide
  }
  ~DictationShortcutTest() override { unregister_managed_shortcut(app_.app()); }

  std::vector<std::string> registered() { return app_.app().global_shortcuts().registered(); }
  std::size_t registration_logs() {
    return app_.logs().matching("global shortcut registered: ").size();
  }

  testing::TestApp app_;
};

TEST_F(DictationShortcutTest, TrimmedTextIsRegisteredOnceAndARepeatIsSilent) {
  ASSERT_TRUE(update_global_shortcut(app_.app(), "  Alt+Space  "));
  ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));

  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
  EXPECT_EQ(**managed_shortcut_slot::SLOT.lock(), "Alt+Space");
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
    ASSERT_TRUE(update_global_shortcut(app_.app(), none));
    EXPECT_TRUE(registered().empty());
    EXPECT_EQ(**managed_shortcut_slot::SLOT.lock(), std::nullopt);
  }
}

TEST_F(DictationShortcutTest, UnparsableTextLeavesNoShortcutUntilAGoodOne) {
  ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));
  const auto failed = update_global_shortcut(app_.app(), "Alt+Nope");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "failed to register shortcut 'Alt+Nope': unknown key 'Nope'");
  EXPECT_TRUE(registered().empty());

  ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));
  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
  EXPECT_EQ(registration_logs(), 2u);
}

TEST_F(DictationShortcutTest, AfterQuitThePreviousTextRegistersAfresh) {
  ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));
  unregister_managed_shortcut(app_.app());
  EXPECT_TRUE(registered().empty());
  ASSERT_TRUE(update_global_shortcut(app_.app(), "Alt+Space"));
  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
}

TEST_F(DictationShortcutTest, CommandAnswersNullOrTheRegistrationError) {
  EXPECT_EQ(app_.invoke("update_global_shortcut", {{"shortcut", "Alt+Space"}}).value(), nullptr);
  EXPECT_EQ(registered(), std::vector<std::string>{"Alt+Space"});
  EXPECT_EQ(app_.invoke("update_global_shortcut", {}).value(), nullptr);
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(app_.invoke("update_global_shortcut", {{"shortcut", "Bogus+K"}}).error(),
            "failed to register shortcut 'Bogus+K': unknown modifier 'Bogus'");
}

TEST(DictationShortcutDeathTest, PoisonedSlotRefusesChanges) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
