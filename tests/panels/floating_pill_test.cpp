/*
 * Tests where the floating notch pill is placed. refresh_notch_overlay_on_main publishes a
 * notch:placement payload in pixels while the window itself is kept in points. Saved per-display
 * offsets are points measured from the work area's top-left corner.
 * update_floating_overlay_position takes a dropped position in pixels, clamps it into the work
 * area and saves it as such an offset. It does not save when the report matches where the saved
 * offset already put the pill. Other tests cover a display above the primary, keys for unnamed
 * displays, click-through set while hidden, and having no display at all.
 */
#include "panels/floating_pill.h"

#include <gtest/gtest.h>

#include <limits>

#include "panels/notch_panel.h"
#include "storage/settings.h"
#include "support/test_app.h"

namespace tarnwick::notch_overlay {
namespace {

using nlohmann::json;

// 1440 x 900 points at scale 2 with a 25-point menu bar: the work area is 2880 x 1750 pixels from
// (0, 50).
platform::ScreenInfo retina_display() {
  // Frame and visible are in points, and scale 2 doubles them. The 25-point menu bar therefore
  // becomes the 50-pixel top of the work area.
  return {.name = "Studio", .frame = {0, 0, 1440, 900}, .visible = {0, 0, 1440, 875}, .scale = 2};
}

class FloatingPillTest : public ::testing::Test {
 protected:
  void SetUp() override { test_.screens().set({retina_display()}); }

  // The EXPECT is non-fatal, so the caller still reads a payload. back() needs at least one
  // notch:placement event to have been sent.
  json show() {
    std::expected<void, std::string> shown;
    test_.on_main([&] { shown = refresh_notch_overlay_on_main(test_.app()); });
    EXPECT_TRUE(shown) << shown.error();
    return test_.pages().events_named("notch:placement").back().payload;
  }

  void save_offset(double x, double y) {
    auto settings = storage::settings::load_settings(test_.app());
    settings.floating_overlay_positions["Studio"] = {x, y};
    ASSERT_TRUE(storage::settings::save_settings(test_.app(), settings));
  }

  // Doubles the window's point position with retina_display's fixed scale of 2, so it holds only
  // for pills on that display.
  std::pair<double, double> window_pixels() {
    const auto window = *test_.app().windows().get("notch");
    return {window.x * 2, window.y * 2};
  }

  testing::TestApp test_;
};

// The panel is 466 x 104 pixels, which is 233 x 52 points. Its x is (2880 - 466) / 2 = 1207 and
// its y is 50 + 1750 - 104 = 1696, so its bottom meets the work area's bottom.
TEST_F(FloatingPillTest, FirstShowCentresThePillOnTheBottomOfTheWorkArea) {
  const auto payload = show();
  EXPECT_EQ(payload["behindNotch"], false);
  EXPECT_EQ(payload["panelWidth"], 466);
  EXPECT_EQ(payload["panelHeight"], 104);
  EXPECT_EQ(payload["x"], (2880 - 466) / 2);
  EXPECT_EQ(payload["y"], 50 + 1750 - 104);
  EXPECT_EQ(payload["displayId"], "Studio");
  EXPECT_EQ((json{payload["workLeft"], payload["workTop"], payload["workWidth"],
                  payload["workHeight"], payload["screenWidth"]}),
            (json{0, 50, 2880, 1750, 2880}));
  const auto window = test_.app().control("window.state", {{"label", "notch"}}).value();
  EXPECT_EQ((json{window["width"], window["height"]}), (json{233, 52}));
  EXPECT_EQ(window["panel"]["level"], 27);
}

// An offset of (100, 50) points gives x = 100 * 2 = 200 and y = 50 + 50 * 2 = 150 pixels. An
// offset of (5000, -20) clamps to the right edge at 2880 - 466 = 2414 and to the top at 50.
TEST_F(FloatingPillTest, SavedOffsetLandsScaledAndOutsideOffsetsAreClamped) {
  save_offset(100, 50);
  auto payload = show();
  EXPECT_EQ((json{payload["x"], payload["y"]}), (json{200, 150}));
  EXPECT_EQ(window_pixels(), std::make_pair(200.0, 150.0));

  save_offset(5000, -20);
  payload = show();
  EXPECT_EQ((json{payload["x"], payload["y"]}), (json{2880 - 466, 50}));
}

TEST_F(FloatingPillTest, DropOutsideTheWorkAreaSavesTheClampedOffset) {
  (void)show();
  // x clamps to 2414 pixels, which is 1207 points from the work area's left edge. y is already
  // inside, so (1000.7 - 50) / 2 = 475.35 points is stored.
  ASSERT_TRUE(test_.invoke("update_floating_overlay_position", {{"x", 99999.5}, {"y", 1000.7}}));
  const auto saved = storage::settings::load_settings(test_.app()).floating_overlay_positions;
  ASSERT_TRUE(saved.contains("Studio"));
  EXPECT_EQ(saved.at("Studio"),
            (storage::models::FloatingOverlayPosition{(2880 - 466) / 2.0, (1000.7 - 50) / 2}));
  // The window snaps to the clamped position, truncated to whole pixels.
  EXPECT_EQ(window_pixels(), std::make_pair(2414.0, 1000.0));
}

// The page reports every move of the pill's window, the app's own placing of it included: the
// offset kept beyond a work area that is smaller now (the display running at a lower resolution)
// stays, while a drop anywhere else is saved.
TEST_F(FloatingPillTest, AReportOfWhereTheSavedOffsetPutsThePillKeepsTheOffset) {
  // (5000.5, -20) lands at the clamped (2414, 50). Reporting exactly that position leaves the
  // out-of-range offset saved.
  save_offset(5000.5, -20);
  const auto payload = show();
  ASSERT_EQ((json{payload["x"], payload["y"]}), (json{2880 - 466, 50}));
  ASSERT_TRUE(test_.invoke("update_floating_overlay_position", {{"x", 2414}, {"y", 50}}));
  auto saved = storage::settings::load_settings(test_.app()).floating_overlay_positions;
  EXPECT_EQ(saved.at("Studio"), (storage::models::FloatingOverlayPosition{5000.5, -20}));

  // Two pixels lower counts as a real move and saves (2414 / 2, (52 - 50) / 2) = (1207, 1).
  ASSERT_TRUE(test_.invoke("update_floating_overlay_position", {{"x", 2414}, {"y", 52}}));
  saved = storage::settings::load_settings(test_.app()).floating_overlay_positions;
  EXPECT_EQ(saved.at("Studio"), (storage::models::FloatingOverlayPosition{1207, 1}));
  EXPECT_EQ(window_pixels(), std::make_pair(2414.0, 52.0));
}

TEST_F(FloatingPillTest, DropsOfAnySizeAreClampedAndNonFiniteOnesRefused) {
  (void)show();
  // Huge finite values still clamp: x to 1207 points and y to the top of the work area (offset 0),
  // so the window goes to (2414, 50) pixels.
  ASSERT_TRUE(test_.invoke("update_floating_overlay_position", {{"x", 1e308}, {"y", -1e308}}));
  auto saved = storage::settings::load_settings(test_.app()).floating_overlay_positions;
  EXPECT_EQ(saved.at("Studio"), (storage::models::FloatingOverlayPosition{(2880 - 466) / 2.0, 0}));
  EXPECT_EQ(window_pixels(), std::make_pair(2414.0, 50.0));

  const double infinite = std::numeric_limits<double>::infinity();
  // Infinity fails argument parsing with the text below, before anything is saved or moved, so the
  // earlier offset and window position remain.
  const auto refused =
      test_.invoke("update_floating_overlay_position", {{"x", infinite}, {"y", 10}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "invalid args `x` for command `update_floating_overlay_position`: invalid value: "
            "floating point `inf`, expected a finite f64");
  saved = storage::settings::load_settings(test_.app()).floating_overlay_positions;
  EXPECT_EQ(saved.at("Studio"), (storage::models::FloatingOverlayPosition{(2880 - 466) / 2.0, 0}));
  EXPECT_EQ(window_pixels(), std::make_pair(2414.0, 50.0));
}

// A display above the primary has its work area above the desktop's origin, at negative y.
TEST_F(FloatingPillTest, APillOnADisplayAboveThePrimarySitsOnTheBottomOfItsWorkArea) {
  test_.screens().set(
      {retina_display(),
       {.name = "Above", .frame = {0, 900, 1440, 900}, .visible = {0, 900, 1440, 875}}});
  // Moving the window onto the upper display first makes the pill follow it there.
  ASSERT_TRUE(test_.app().windows().update("notch", [](shell::WindowState& window) {
    window.x = 600;
    window.y = -500;
  }));
  const auto payload = show();
  EXPECT_EQ(payload["displayId"], "Above");
  EXPECT_EQ((json{payload["workTop"], payload["workHeight"]}), (json{-875, 875}));
  // That display is at scale 1, so its work area is 875 pixels tall from -875. This gives y = -875
  // + 875 - 52 = -52 and x = (1440 - 233) / 2 = 603.5.
  EXPECT_EQ((json{payload["x"], payload["y"]}), (json{(1440 - 233) / 2.0, -52}));
}

TEST_F(FloatingPillTest, UnnamedDisplaysAreKeyedBySizeAndPosition) {
  auto left = retina_display();
  left.name.clear();
  left.frame.x = left.visible.x = -1280;
  auto primary = retina_display();
  primary.name.clear();
  // Without a name the key is pixel width x height, then +x+y. The left display's -1280-point
  // origin at scale 2 gives -2560, hence "+-2560".
  EXPECT_EQ(display_identifier(platform::monitors_of(std::vector{primary, left})[1]),
            "2880x1800+-2560+0");
}

TEST_F(FloatingPillTest, ClickThroughWhileHiddenHoldsForTheNextShow) {
  // Set while the window is hidden, click-through must still apply once the pill shows. Turning it
  // off afterwards takes effect at once.
  ASSERT_TRUE(test_.invoke("set_floating_overlay_click_through", {{"ignore", true}}));
  (void)show();
  EXPECT_TRUE(test_.app().windows().get("notch")->click_through);
  ASSERT_TRUE(test_.invoke("set_floating_overlay_click_through", {{"ignore", false}}));
  EXPECT_FALSE(test_.app().windows().get("notch")->click_through);
}

TEST_F(FloatingPillTest, WithoutAnyDisplayAZeroRecordIsPublished) {
  // With no screen the payload falls back to the 233 x 52 point size at scale 1, with an empty
  // display id and no notch.
  test_.screens().set({});
  const auto payload = show();
  EXPECT_EQ((json{payload["panelWidth"], payload["panelHeight"], payload["scale"],
                  payload["displayId"], payload["hasNotch"]}),
            (json{233, 52, 1, "", false}));
}

}  // namespace
}  // namespace tarnwick::notch_overlay
