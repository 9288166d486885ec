#include "shell/window_pixels.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "shell/window_reports.h"
#include "support/test_app.h"

namespace tarnwick::shell {
namespace {

using nlohmann::json;

// A 1920 x 1080-point primary display at scale 2, a 1920 x 1080 one at scale 1 left of it (global
// coordinates, y up, points).
std::vector<platform::ScreenInfo> two_displays() {
  return {
      {.name = "Primary", .frame = {0, 0, 1920, 1080}, .visible = {0, 0, 1920, 1080}, .scale = 2},
      {.name = "Left", .frame = {-1920, 0, 1920, 1080}, .visible = {-1920, 0, 1920, 1080}}};
}

WindowState window_at(double x, double y) {
  WindowState window;
  window.x = x;
  window.y = y;
  window.width = 660;
  window.height = 104;
  return window;
}

TEST(WindowPixelsTest, ACornerCountsInTheScaleOfTheDisplayHoldingIt) {
  struct Case {
    const char* where;
    WindowState window;
    PixelPosition pixels;
  };
  const Case cases[] = {
      {"on the primary display", window_at(630, 876), {1260, 1752}},
      {"on the display left of it", window_at(-1000, 10.5), {-1000, 10.5}},
      // Off every display: the scale of the display under the window's centre.
      {"hanging over the primary's top", window_at(100, -20), {200, -40}},
      // Nowhere at all: the primary display's.
      {"far away", window_at(9000, 9000), {18000, 18000}},
  };
  const auto screens = two_displays();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(physical_position(screens, c.window), c.pixels);
    // Set back where it was read, the window stays.
    EXPECT_EQ(logical_position(screens, c.window, c.pixels),
              (PixelPosition{c.window.x, c.window.y}));
  }
}

TEST(WindowPixelsTest, WithoutDisplaysPixelsArePoints) {
  const auto window = window_at(12.5, 7);
  EXPECT_EQ(physical_position({}, window), (PixelPosition{12.5, 7}));
  EXPECT_EQ(logical_position({}, window, {40, 30}), (PixelPosition{40, 30}));
}

// The pages read a window's position, and hear it move, in the pixels they set it in.
TEST(WindowPixelsTest, PagesSetReadAndHearPositionsInPixels) {
  testing::TestApp test;
  test.screens().set(two_displays());
  ASSERT_TRUE(test.invoke("window:set_position", {{"x", 1260}, {"y", 1752}}, "bubble"));
  const auto state = test.app().control("window.state", {{"label", "bubble"}}).value();
  EXPECT_EQ((json{state["x"], state["y"]}), (json{630, 876}));
  EXPECT_EQ(test.invoke("window:outer_position", json::object(), "bubble"),
            (json{{"x", 1260.0}, {"y", 1752.0}}));
  ASSERT_TRUE(test.pages().wait_for(WINDOW_MOVED_EVENT));
  EXPECT_EQ(test.pages().events_named(WINDOW_MOVED_EVENT).back().payload,
            (json{{"x", 1260.0}, {"y", 1752.0}}));
}

// The displays span -1920..3840 x 0..2160 pixels, and the bar of 660 x 104 points is up to
// 1320 x 208 pixels large on them.
TEST(WindowPixelsTest, APagesPositionOutOfReachIsPulledBackAndANonFiniteOneRefused) {
  testing::TestApp test;
  test.screens().set(two_displays());
  ASSERT_TRUE(test.invoke("window:set_position", {{"x", 1e308}, {"y", -1e308}}, "bubble"));
  EXPECT_EQ(test.invoke("window:outer_position", json::object(), "bubble"),
            (json{{"x", 3840.0}, {"y", -208.0}}));
  ASSERT_TRUE(test.invoke("window:set_position", {{"x", -1e308}, {"y", 1e308}}, "bubble"));
  EXPECT_EQ(test.invoke("window:outer_position", json::object(), "bubble"),
            (json{{"x", -3240.0}, {"y", 2160.0}}));

  const auto refused = test.invoke(
      "window:set_position", {{"x", 10}, {"y", std::numeric_limits<double>::infinity()}}, "bubble");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("`y`"), std::string::npos) << refused.error();
  EXPECT_EQ(test.invoke("window:outer_position", json::object(), "bubble"),
            (json{{"x", -3240.0}, {"y", 2160.0}}));
}

}  // namespace
}  // namespace tarnwick::shell
