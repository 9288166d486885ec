#include "shell/global_shortcuts.h"

#include <gtest/gtest.h>

namespace tarnwick::shell {
namespace {

TEST(Accelerator, ParsesModifiersAndKeysWhateverTheirCase) {
  struct Case {
    const char* text;
    const char* canonical;
  };
  const Case cases[] = {
      {"Alt+Space", "Alt+Space"},
      {"  alt + space  ", "Alt+Space"},
      {"CmdOrCtrl+Shift+k", "Shift+Super+K"},
      {"Control+Option+KeyA", "Control+Alt+A"},
      {"Ctrl+Digit5", "Control+5"},
      {"Shift+F12", "Shift+F12"},
      {"Super+,", "Super+Comma"},
      {"ArrowUp", "Up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->to_string(), c.canonical);
  }
}

TEST(Accelerator, RefusesWhatItCannotParseWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"   ", "empty accelerator"},
      {"Alt+Spcae", "unknown key 'Spcae'"},
      {"Hyper+Space", "unknown modifier 'Hyper'"},
      {"Alt+Shift", "'Alt+Shift' has no key"},
      {"Alt+", "'Alt+' has an empty part"},
      {"A+B", "unknown modifier 'A'"},
      {"F25", "unknown key 'F25'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_accelerator(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), c.reason);
  }
}

TEST(GlobalShortcuts, DeliversEveryPressAndReleaseToTheRegisteredHandler) {
  GlobalShortcuts shortcuts;
  std::vector<ShortcutState> seen;
  ASSERT_TRUE(shortcuts.register_shortcut("Alt+Space",
                                          [&](const Accelerator& accelerator, ShortcutState state) {
                                            EXPECT_EQ(accelerator.to_string(), "Alt+Space");
                                            seen.push_back(state);
                                          }));
  EXPECT_TRUE(shortcuts.is_registered("alt+SPACE"));

  ASSERT_TRUE(shortcuts.deliver("Alt+Space", ShortcutState::Pressed));
  ASSERT_TRUE(shortcuts.deliver("alt+space", ShortcutState::Released));
  EXPECT_EQ(seen, (std::vector{ShortcutState::Pressed, ShortcutState::Released}));
  EXPECT_EQ(shortcuts.deliver("Alt+Shift+N", ShortcutState::Pressed).error(),
            "no shortcut is registered for 'Alt+Shift+N'");
}

TEST(GlobalShortcuts, OneRegistrationPerShortcut) {
  GlobalShortcuts shortcuts;
  ASSERT_TRUE(shortcuts.register_shortcut("Alt+Space", [](auto&&...) {}));
  EXPECT_EQ(shortcuts.register_shortcut("ALT+space", [](auto&&...) {}).error(),
            "'Alt+Space' is already registered");
  EXPECT_EQ(shortcuts.register_shortcut("Alt+Nope", [](auto&&...) {}).error(),
            "unknown key 'Nope'");

  ASSERT_TRUE(shortcuts.unregister("alt+space"));
  EXPECT_TRUE(shortcuts.registered().empty());
  EXPECT_EQ(shortcuts.unregister("Alt+Space").error(), "'Alt+Space' is not registered");
}

TEST(GlobalShortcuts, HandlerMayUnregisterItsOwnShortcut) {
  GlobalShortcuts shortcuts;
  ASSERT_TRUE(shortcuts.register_shortcut(
      "Alt+Space", [&](auto&&...) { (void)shortcuts.unregister("Alt+Space"); }));
  ASSERT_TRUE(shortcuts.deliver("Alt+Space", ShortcutState::Pressed));
  EXPECT_FALSE(shortcuts.is_registered("Alt+Space"));
}

}  // namespace
}  // namespace tarnwick::shell
