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

// The displays are 3840 x 2160 pixels at scale 2 and, left of it, 1920 x 1080 at scale 1; the bar
// of 660 x 104 points is 1320 x 208 pixels large on the first, and on either a grip of 100 x 40
// points of it must stay on the display.
TEST(WindowPixelsTest, APagesPositionOutOfReachIsPulledBackAndANonFiniteOneRefused) {
  testing::TestApp test;
  test.screens().set(two_displays());
  // As far as a double goes: both displays are as near, and the primary takes it.
  ASSERT_TRUE(test.invoke("window:set_position", {{"x", 1e308}, {"y", -1e308}}, "bubble"));
  EXPECT_EQ(test.invoke("window:outer_position", json::object(), "bubble"),
            (json{{"x", 3640.0}, {"y", 0.0}}));
  // Nearer the left display's bottom-left corner than the primary's.
  ASSERT_TRUE(test.invoke("window:set_position", {{"x", -5000}, {"y", 5000}}, "bubble"));
  EXPECT_EQ(test.invoke("window:outer_position", json::object(), "bubble"),
            (json{{"x", -2480.0}, {"y", 1040.0}}));

  const auto refused = test.invoke(
      "window:set_position", {{"x", 10}, {"y", std::numeric_limits<double>::infinity()}}, "bubble");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("`y`"), std::string::npos) << refused.error();
  EXPECT_EQ(test.invoke("window:outer_position", json::object(), "bubble"),
            (json{{"x", -2480.0}, {"y", 1040.0}}));
}

// Two 1920 x 1080 displays set diagonally: the second at desktop pixels (1920, 1080).
std::vector<platform::ScreenInfo> diagonal_displays() {
  return {
      {.name = "Primary", .frame = {0, 0, 1920, 1080}, .visible = {0, 0, 1920, 1080}},
      {.name = "Lower", .frame = {1920, -1080, 1920, 1080}, .visible = {1920, -1080, 1920, 1080}}};
}

// The bar of 660 x 104 points, put where no display is, lands on the nearest with its top 40
// points on it; where a display shows it, it stays.
TEST(WindowPixelsTest, APositionBetweenDiagonalDisplaysLandsOnTheNearest) {
  testing::TestApp test;
  test.screens().set(diagonal_displays());
  const struct {
    json asked;
    json placed;
  } cases[] = {
      {{{"x", 100}, {"y", 1300}}, {{"x", 100.0}, {"y", 1040.0}}},
      {{{"x", 3000}, {"y", 200}}, {{"x", 3000.0}, {"y", 1080.0}}},
      {{{"x", 2000}, {"y", 1500}}, {{"x", 2000.0}, {"y", 1500.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked.dump());
    ASSERT_EQ(test.invoke("window:set_position", c.asked, "bubble"), json(nullptr));
    EXPECT_EQ(test.invoke("window:outer_position", json::object(), "bubble"), c.placed);
  }
}

// Every reading of a window's place and size is answered, in the units of the rest; a size asked
// below the window's minimum reads as that minimum, as the window system shows it.
TEST(WindowPixelsTest, EveryPlaceAndSizeOfAWindowReadsAsItIsShown) {
  testing::TestApp test;
  test.screens().set(two_displays());
  ASSERT_TRUE(test.invoke("window:set_position", {{"x", 200}, {"y", 100}}));
  ASSERT_TRUE(test.invoke("window:set_size", {{"width", 0.25}, {"height", 0.25}}));
  const json size = {{"width", 860.0}, {"height", 600.0}};
  const json corner = {{"x", 200.0}, {"y", 100.0}};
  for (const auto& [operation, expected] : {std::pair{"window:inner_size", size},
                                            {"window:outer_size", size},
                                            {"window:inner_position", corner},
                                            {"window:outer_position", corner}}) {
    SCOPED_TRACE(operation);
    EXPECT_EQ(test.invoke(operation, json::object()), expected);
  }
}

}  // namespace
}  // namespace tarnwick::shell
