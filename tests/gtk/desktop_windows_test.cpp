// The program's windows as a user meets them on a desktop with a real window manager: where they
// appear, which takes the keyboard, what stays above, and the way back to the main window.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "support/desktop_session.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::DesktopSession;
using testing::XWindowId;

// Every key the page of a window hears, in order.
constexpr const char* RECORD_KEYS = R"((() => {
  window.heardKeys = "";
  addEventListener("keydown", (event) => { window.heardKeys += event.key; }, true);
  return true;
})())";

// The centre of the first element of the page of `window` that `find` (an expression) gives, in
// the page's points, or null.
std::string centre_of(const std::string& find) {
  return "(() => { const found = " + find +
         "; if (!found) return null; const r = found.getBoundingClientRect();"
         " return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()";
}

constexpr const char* CLICK_HERE_FIRST =
    R"([...document.querySelectorAll("p")].find((p) => p.textContent === "Click here first"))";
constexpr const char* PRACTICE_FIELD = R"(document.querySelector("textarea"))";
constexpr const char* CONTINUE =
    R"([...document.querySelectorAll("button")].find((b) => b.textContent === "Continue"))";

class DesktopWindows : public DesktopSession {
 protected:
  // Clicks the element of `window`'s page that `find` gives, once the page shows it.
  bool click_in_page(XWindowId window, const std::string& label, const std::string& find) {
    json centre;
    if (!probe_->wait_until([&] {
          centre = eval(label, centre_of(find)).value("ok", json());
          return centre.is_object();
        })) {
      return false;
    }
    const auto frame = probe_->frame(window);
    if (!frame) return false;
    probe_->click_at(frame->x + static_cast<int>(centre["x"].get<double>()),
                     frame->y + static_cast<int>(centre["y"].get<double>()));
    return true;
  }

  // Waits for the window's corners, where its page draws margins and rounded corners, to show no
  // black on this desktop, which composites no windows (openbox alone): a pixel the page leaves
  // transparent shows black there. A window still drawing shows black too, so the wait is for
  // the drawn window. (The overlay's pill, which may lie over a window's bottom edge, fills its
  // own window and is not looked at.)
  void expect_no_black_corners(XWindowId window, const char* which) {
    constexpr int CORNER = 16;
    std::optional<int> black;
    EXPECT_TRUE(probe_->wait_until([&] {
      black = probe_->black_pixels_at_corners(window, CORNER);
      return black == 0;
    })) << which
        << ": " << black.value_or(-1) << " black pixels at its corners";
  }
};

TEST_F(DesktopWindows, OnAFirstStartTheWizardAppearsInPlaceAndTakesTheKeys) {
  ASSERT_NO_FATAL_FAILURE(launch());
  const XWindowId wizard = viewable_window(WIZARD);
  ASSERT_NE(wizard, 0u);
  // Centred on the primary display (1280 x 800) with its top at 18 % of its height.
  const auto frame = probe_->frame(wizard);
  ASSERT_TRUE(frame);
  EXPECT_EQ(*frame, (testing::RootFrame{(1280 - 560) / 2, 144, 560, 640}));

  ASSERT_NO_FATAL_FAILURE(wait_for_page("onboarding"));
  EXPECT_EQ(eval("onboarding", R"(document.body.innerText.includes("Say more, type less"))")["ok"],
            true);
  ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == wizard; }))
      << "the wizard never took the focus";
  ASSERT_EQ(eval("onboarding", RECORD_KEYS)["ok"], true);
  probe_->type("hi");
  EXPECT_TRUE(probe_->wait_until([&] {
    return eval("onboarding", "window.heardKeys")["ok"] == "hi";
  })) << eval("onboarding", "window.heardKeys");
}

// A signed-in user at the wizard's first practice step clicks into the practice field and
// dictates with the shortcut's keys, whose key grab takes the keyboard from the wizard while they
// are down: the words land in the field and the step goes on, with no review panel.
TEST_F(DesktopWindows, APracticeDictationWithTheShortcutsKeysLandsInThePracticeField) {
  seed_settings({{"onboardingStep", "demo-threads"}});
  ASSERT_NO_FATAL_FAILURE(launch());
  invoke("ensure_anonymous_session", {{"force", false}});
  change_settings({{"shortcut", DICTATION_SHORTCUT}});
  const XWindowId wizard = viewable_window(WIZARD);
  ASSERT_NE(wizard, 0u);
  ASSERT_NO_FATAL_FAILURE(wait_for_page("onboarding"));
  ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == wizard; }))
      << "the wizard never took the focus";

  ASSERT_TRUE(click_in_page(wizard, "onboarding", CLICK_HERE_FIRST))
      << "the practice step never asked for a click";
  ASSERT_TRUE(probe_->wait_until([&] {
    return eval("onboarding", "document.activeElement?.tagName")["ok"] == "TEXTAREA";
  })) << "the click did not open the practice field";
  testing::TempDir sounds;
  ASSERT_NO_FATAL_FAILURE(dictate(testing::make_speech_wav(sounds.path()), /*on_keyboard=*/true));
  ASSERT_TRUE(wait_for_event("dictation:state", "idle")) << testing::read_file(home_.log_file());

  EXPECT_TRUE(probe_->wait_until([&] {
    return eval("onboarding", std::string(PRACTICE_FIELD) + "?.value")["ok"] == "hello world";
  })) << eval("onboarding", std::string(PRACTICE_FIELD) + "?.value")
      << "\n"
      << testing::read_file(home_.log_file());
  EXPECT_TRUE(probe_->wait_until([&] {
    return eval("onboarding", std::string(CONTINUE) + " !== undefined")["ok"] == true;
  })) << "the step did not offer to go on";
  EXPECT_EQ(invoke("get_pending_review"), nullptr);
  const auto review = probe_->window_titled(REVIEW);
  EXPECT_FALSE(review && probe_->viewable(*review)) << "the words went to the review panel";
}

TEST_F(DesktopWindows, WithoutACompositorTheWizardShowsNoBlackCorners) {
  ASSERT_NO_FATAL_FAILURE(launch());
  const XWindowId wizard = viewable_window(WIZARD);
  ASSERT_NE(wizard, 0u);
  ASSERT_NO_FATAL_FAILURE(wait_for_page("onboarding"));
  expect_no_black_corners(wizard, "the wizard");
}

TEST_F(DesktopWindows, WithoutACompositorTheReviewPanelAndTheDictationBarShowNoBlackMargins) {
  ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
  change_settings({{"showDictationBar", true}, {"autoPaste", false}});
  testing::TempDir sounds;
  ASSERT_NO_FATAL_FAILURE(dictate(testing::make_speech_wav(sounds.path())));
  ASSERT_TRUE(wait_for_event("transcript:review")) << testing::read_file(home_.log_file());
  const XWindowId review = viewable_window(REVIEW);
  ASSERT_NE(review, 0u);
  expect_no_black_corners(review, "the review panel");

  ASSERT_TRUE(press_shortcut(/*on_keyboard=*/false, "listening"))
      << testing::read_file(home_.log_file());
  const XWindowId bar = viewable_window(BAR);
  ASSERT_NE(bar, 0u);
  expect_no_black_corners(bar, "the dictation bar");
}

TEST_F(DesktopWindows, TheOverlayStaysAboveAWindowRaisedAfterIt) {
  ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
  const XWindowId overlay = viewable_window(OVERLAY);
  ASSERT_NE(overlay, 0u);
  EXPECT_TRUE(probe_->has_state(overlay, "_NET_WM_STATE_ABOVE"));
  const auto frame = probe_->frame(overlay);
  ASSERT_TRUE(frame);
  const XWindowId other = probe_->open_window("Other", *frame);
  probe_->activate(other);
  ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == other; }));
  EXPECT_TRUE(probe_->stacked_above(overlay, other));
}

}  // namespace
}  // namespace tarnwick
