// The dictation shortcut when the window manager holds its keys, as openbox holds Alt+Space (the
// default) for its window menu: the setup wizard says so and leads on only with keys the desktop
// gives the program.

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>

#include "support/desktop_session.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::DesktopSession;

class DesktopHeldShortcut : public DesktopSession {
 protected:
  // The words the wizard shows while the keys are held.
  static constexpr const char* HELD = "Choose other keys.";
  static constexpr const char* OFFERS_CONTINUE =
      R"([...document.querySelectorAll("button")].some((b) => b.textContent.trim() === "Continue"))";

  static std::string shows(const std::string& text) {
    return "document.body.innerText.includes(" + json(text).dump() + ")";
  }
  bool page_says(const std::string& js) { return eval("onboarding", js)["ok"] == true; }
};

TEST_F(DesktopHeldShortcut,
       TheWizardsShortcutStepNamesKeysTheWindowManagerHoldsAndLeadsOnWithOthers) {
  seed_settings({{"onboardingStep", "shortcut"}});
  ASSERT_NO_FATAL_FAILURE(launch());
  EXPECT_EQ(invoke("get_shortcut_registration"),
            json({{"shortcut", "Alt+Space"}, {"error", "another application holds Alt+Space"}}));

  ASSERT_NE(viewable_window(WIZARD), 0u);
  ASSERT_NO_FATAL_FAILURE(wait_for_page("onboarding"));
  ASSERT_TRUE(probe_->wait_until([&] { return page_says(shows(HELD)); }))
      << eval("onboarding", "document.body.innerText");
  EXPECT_TRUE(page_says(shows("Another program is using ")));
  EXPECT_FALSE(page_says(OFFERS_CONTINUE));

  // The user clicks the keys and presses others on the keyboard.
  ASSERT_TRUE(page_says(R"((() => {
    const keys = document.querySelector('[aria-label^="Change shortcut"]');
    keys?.click();
    return keys !== null;
  })())"));
  ASSERT_TRUE(probe_->wait_until([&] {
    return page_says(
        R"(document.activeElement?.getAttribute("aria-label") === "Press keys to record shortcut")");
  }));
  probe_->press_keys({XK_Control_L, XK_Alt_L, XK_Shift_L, XK_F8});

  ASSERT_TRUE(probe_->wait_until([&] { return page_says(OFFERS_CONTINUE); }))
      << eval("onboarding", "document.body.innerText");
  EXPECT_FALSE(page_says(shows(HELD)));
  EXPECT_EQ(invoke("get_shortcut_registration"),
            json({{"shortcut", DICTATION_SHORTCUT}, {"error", nullptr}}));
  EXPECT_EQ(invoke("get_settings")["shortcut"], DICTATION_SHORTCUT);
  ASSERT_TRUE(page_says(R"((() => {
    const next = [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "Continue");
    next?.click();
    return next !== undefined;
  })())"));
  EXPECT_TRUE(probe_->wait_until([&] { return page_says(shows("Where should it live?")); }))
      << eval("onboarding", "document.body.innerText");
}

}  // namespace
}  // namespace tarnwick
