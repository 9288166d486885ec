/*
 * Tests the transcript review panel shown through the panel registry on the main thread. It checks
 * the 480 x 220 panel's corner in physical pixels relative to the primary display, and its panel
 * flags. It also checks that each show resets size and place, that a show fails without a primary
 * display, and how hiding behaves before and after the first show.
 */
#include "panels/review_panel.h"

#include <gtest/gtest.h>

#include "panels/panels.h"
#include "support/test_app.h"

namespace tarnwick::review_panel {
namespace {

using nlohmann::json;

class ReviewPanelTest : public ::testing::Test {
 protected:
  std::expected<void, std::string> show() {
    std::expected<void, std::string> shown;
    test_.on_main([&] {
      shown = panels::panels_of(test_.app()).show(test_.app(), panels::PanelWindow::ReviewPanel);
    });
    return shown;
  }

  json window() { return test_.app().control("window.state", {{"label", "review"}}).value(); }

  testing::TestApp test_;
};

// Displays in points, as the screens report them; the corners in physical pixels.
TEST_F(ReviewPanelTest, ThePanelIsCentredNearTheTopOfThePrimaryDisplayInItsPixels) {
  struct Case {
    platform::ScreenRect frame;
    double scale;
    PixelPoint corner;
  };
  // Worked example: 1440 points at scale 2 is 2880 pixels and the panel is 960 pixels wide, so x =
  // (2880 - 960) / 2 = 960. y is 56 points, or 112 pixels. At 1.5, (1920 - 720) / 2 = 600 and y =
  // 84. For -720, -1440 + 960 = -480.
  const Case cases[] = {
      {{0, 0, 1440, 900}, 2, {960, 112}},
      {{0, 0, 1280, 720}, 1.5, {600, 84}},
      {{0, 0, 960.5, 600}, 2, {480, 112}},  // 1921 pixels: 480.5 rounds toward zero
      {{-720, 0, 1440, 900}, 2, {-480, 112}},
  };
  for (const auto& c : cases) {
    test_.screens().set(
        {{.name = "Primary", .frame = c.frame, .visible = c.frame, .scale = c.scale}});
    ASSERT_TRUE(show());
    const auto state = window();
    // x and y are scaled back to pixels; width and height stay in points.
    EXPECT_EQ((json{state["x"].get<double>() * c.scale, state["y"].get<double>() * c.scale,
                    state["width"], state["height"]}),
              (json{c.corner.x, c.corner.y, 480, 220}))
        << c.frame.x << " " << c.frame.width << " @" << c.scale;
    EXPECT_TRUE(state["visible"]);
  }
  EXPECT_EQ(window()["panel"],
            (json{{"level", 26}, {"behavior", 0x141}, {"mask", 0x80}, {"can_become_key", true}}));
  // One log line per show, one show per case.
  EXPECT_EQ(test_.logs().matching("transcript review panel shown").size(), 4u);
}

// x 480 is (1440 - 480) / 2 in points; y 56 is the same top offset as above.
TEST_F(ReviewPanelTest, EveryShowStartsAgainAtTheDeclaredSizeAndPlace) {
  test_.screens().set(
      {{.name = "Primary", .frame = {0, 0, 1440, 900}, .visible = {0, 0, 1440, 875}, .scale = 2}});
  ASSERT_TRUE(show());
  test_.app().windows().update("review", [](shell::WindowState& w) {
    w.x = 5;
    w.height = 370;
  });
  ASSERT_TRUE(show());
  const auto state = window();
  // The moved x and stretched height are both undone by the second show.
  EXPECT_EQ((json{state["x"], state["y"], state["height"]}), (json{480, 56, 220}));
}

TEST_F(ReviewPanelTest, WithoutAPrimaryDisplayTheShowFailsAndNothingShows) {
  test_.screens().set({});
  EXPECT_EQ(show(), std::unexpected(std::string("primary monitor unavailable")));
  // The failed show leaves the window hidden and not converted to a panel.
  EXPECT_FALSE(window()["visible"]);
  EXPECT_EQ(window()["panel"], nullptr);
}

TEST_F(ReviewPanelTest, HideBeforeAnyShowHidesThePlainWindowAndConvertsNothing) {
  test_.app().windows().update("review", [](shell::WindowState& w) { w.visible = true; });
  // Hiding works on the plain window before any conversion, and does not convert it.
  ASSERT_EQ(test_.invoke("hide_review_panel_cmd"), json(nullptr));
  EXPECT_FALSE(window()["visible"]);
  EXPECT_EQ(window()["panel"], nullptr);

  ASSERT_TRUE(show());
  ASSERT_EQ(test_.invoke("hide_review_panel_cmd"), json(nullptr));
  EXPECT_FALSE(window()["visible"]);
  // After a show the panel conversion survives a hide.
  EXPECT_NE(window()["panel"], nullptr);
}

}  // namespace
}  // namespace tarnwick::review_panel
