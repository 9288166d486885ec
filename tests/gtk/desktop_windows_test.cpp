// The program's windows as a user meets them on a desktop with a real window manager: where they
// appear, which takes the keyboard, what stays above, and the way back to the main window.

#include <gtest/gtest.h>

#include "support/desktop_session.h"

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

class DesktopWindows : public DesktopSession {};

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
