/*
 * Checks where a window's corner is placed among display work areas and how a requested window
 * size is clamped to what the displays show. Three helpers build Monitor values. display sets the
 * bounds and scale, working replaces the work area, and whole makes the work area equal to the
 * bounds. Each test runs a table of cases through onto_work_area or within_displays, with
 * SCOPED_TRACE naming the case that fails.
 */
#include "platform/monitors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tarnwick::platform {
namespace {

// Sets only the bounds and scale, so work_area keeps Monitor's default unless working is applied
// afterwards.
Monitor display(int32_t x, int32_t y, uint32_t width, uint32_t height, double scale = 1) {
  Monitor monitor;
  monitor.x = x;
  monitor.y = y;
  monitor.width = width;
  monitor.height = height;
  monitor.scale = scale;
  return monitor;
}

// Takes the monitor by value and returns the copy with only its work area replaced. This can
// describe an area smaller than the display, such as one under a panel.
Monitor working(Monitor monitor, int32_t x, int32_t y, uint32_t width, uint32_t height) {
  monitor.work_area = {x, y, width, height};
  return monitor;
}

Monitor whole(int32_t x, int32_t y, uint32_t width, uint32_t height, double scale = 1) {
  return working(display(x, y, width, height, scale), x, y, width, height);
}

// A window of 800 x 600 points unless a case says otherwise: a grip of 100 x 40 points of its top
// must lie on a work area.
TEST(MonitorsTest, AWindowIsPlacedWhereADisplayShowsEnoughOfItToTakeHoldOf) {
  const std::vector one = {whole(0, 0, 1920, 1080)};
  // The second display right of and below the first: the box's other corners hold none.
  const std::vector diagonal = {whole(0, 0, 1920, 1080), whole(1920, 1080, 1920, 1080)};
  // A panel takes the top 30 pixels; a 4K display at scale 2 right of it.
  const std::vector mixed = {working(display(0, 0, 1920, 1080), 0, 30, 1920, 1050),
                             whole(1920, 0, 3840, 2160, 2)};
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<Monitor> monitors;
    DesktopPoint corner;
    DesktopPoint placed;
    // The 800 x 600 defaults let most rows leave the size out; the small-window and odd-size rows
    // set their own.
    double width = 800;
    double height = 600;
  };
  // Worked examples. Beyond the right edge, x = 1920 - 100 (grip width) = 1820 and y = 1080 - 40
  // (grip height) = 1040. At scale 2 the grip is 200 pixels, so the right limit is 5760 - 200 =
  // 5560. A 20 x 20 window shrinks the grip to its own size, giving 1900 and 1060. Left of the
  // display, -700 is the least x that keeps 100 points on it.
  const Case cases[] = {
      {"on the display", one, {100, 200}, {100, 200}},
      {"mostly off to the left, its grip on", one, {-700, 500}, {-700, 500}},
      {"a pixel further", one, {-701, 500}, {-700, 500}},
      {"its title bar above the display", one, {100, -20}, {100, 0}},
      {"only its top edge on the display", one, {100, 1070}, {100, 1040}},
      {"beyond the right edge", one, {5000, 5000}, {1820, 1040}},
      {"in the hole between diagonal displays", diagonal, {100, 1300}, {100, 1040}},
      {"in the other hole", diagonal, {3000, 200}, {3000, 1080}},
      {"on the lower display", diagonal, {2000, 1500}, {2000, 1500}},
      {"under the panel", mixed, {100, 10}, {100, 30}},
      {"far right of the display at scale 2", mixed, {9000, 100}, {5560, 100}},
      {"a window smaller than the grip", one, {1919, 1079}, {1900, 1060}, 20, 20},
      {"as far as a double goes", one, {1e308, -1e308}, {1820, 0}},
      {"a size that is not a number", one, {5000, -5000}, {1920, 0}, nan, nan},
      {"a negative size", one, {-5000, 5000}, {0, 1080}, -1e9, -1e9},
      {"a corner that is not a number", one, {nan, nan}, {0, 0}},
      {"no display known", {}, {-1e9, 1e9}, {-1e9, 1e9}},
  };
  // Each case is checked on its own, so one failure does not hide the rest.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(onto_work_area(c.monitors, c.corner, c.width, c.height), c.placed);
  }
}

TEST(MonitorsTest, ASizeIsHeldBetweenOnePointAndWhatTheDisplaysShow) {
  // Held sizes run from 1 point up to the extent the displays show.
  const std::vector one = {display(0, 0, 1920, 1080)};
  // A 4K display at scale 2 right of it: 5760 x 2160 pixels, as many points at scale 1.
  const std::vector two = {display(0, 0, 1920, 1080), display(1920, 0, 3840, 2160, 2)};
  // A display wider than MAX_WINDOW_SIDE shows that the cap applies even when the displays show
  // more.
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
  // Rows cover the lower bound of 1 (0.5 and NaN both become 1), the upper bound from the
  // displays, and MAX_WINDOW_SIDE when there are no displays.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(within_displays(c.monitors, c.size), c.held);
  }
}

}  // namespace
}  // namespace tarnwick::platform
