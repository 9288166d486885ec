#include "platform/monitors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tarnwick::platform {
namespace {

Monitor display(int32_t x, int32_t y, uint32_t width, uint32_t height, double scale = 1) {
  Monitor monitor;
  monitor.x = x;
  monitor.y = y;
  monitor.width = width;
  monitor.height = height;
  monitor.scale = scale;
  return monitor;
}

TEST(MonitorsTest, ACornerIsPulledWithinReachWhateverSizeTheWindowClaims) {
  const std::vector monitors = {display(0, 0, 1920, 1080)};
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    DesktopPoint corner;
    double width;
    double height;
    DesktopPoint reached;
  };
  const Case cases[] = {
      {"on the display", {100, 200}, 800, 600, {100, 200}},
      {"partly off to the left", {-700, -500}, 800, 600, {-700, -500}},
      {"wholly off to the left", {-900, -700}, 800, 600, {-800, -600}},
      {"beyond the right edge", {5000, 5000}, 800, 600, {1920, 1080}},
      // A negative size would put the lower bound above the upper one.
      {"a negative size", {5000, -5000}, -1e9, -1e9, {1920, 0}},
      {"a size that is not a number", {-5000, 5000}, nan, nan, {0, 1080}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(within_reach(monitors, c.corner, c.width, c.height), c.reached);
  }
}

TEST(MonitorsTest, ASizeIsHeldBetweenOnePointAndWhatTheDisplaysShow) {
  const std::vector one = {display(0, 0, 1920, 1080)};
  // A 4K display at scale 2 right of it: 5760 x 2160 pixels, as many points at scale 1.
  const std::vector two = {display(0, 0, 1920, 1080), display(1920, 0, 3840, 2160, 2)};
  const std::vector huge = {display(0, 0, 60000, 60000)};
  struct Case {
    const char* what;
    std::vector<Monitor> monitors;
    WindowSize size;
    WindowSize held;
  };
  const Case cases[] = {
      {"within the display", one, {800, 600}, {800, 600}},
      {"beyond the display", one, {1e300, 5000}, {1920, 1080}},
      {"below a point", one, {0.5, 1e-9}, {1, 1}},
      {"across displays of two scales", two, {1e9, 1e9}, {5760, 2160}},
      {"displays larger than a window system takes", huge, {1e9, 100}, {MAX_WINDOW_SIDE, 100}},
      {"no display known", {}, {1e9, 100}, {MAX_WINDOW_SIDE, 100}},
      {"not a number", one, {std::nan(""), 600}, {1, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(within_displays(c.monitors, c.size), c.held);
  }
}

}  // namespace
}  // namespace tarnwick::platform
