/*
 * Tests read_notch_placement, which picks a display from those given and reads its safe-area
 * inset, auxiliary ear areas and menu bar band. It returns a placement (notch flag, heights, panel
 * frame) together with a reason string. A table test walks each detection rule at its boundaries.
 * Other tests cover panel geometry, ties between displays, displays away from the origin and the
 * empty case. They also cover the JSON payload from notch_form and to_json, and the stored-record
 * path of query_notch_placement through a test app.
 */
#include "panels/notch_placement.h"

#include <gtest/gtest.h>

#include "panels/overlay_state.h"
#include "support/main_loop_stall.h"
#include "support/test_app.h"

namespace tarnwick::notch_overlay {
namespace {

using platform::EarArea;
using platform::ScreenInfo;

// 1512 x 982 points, the same size as the notched display in the panel tests.
constexpr double WIDTH = 1512;
constexpr double HEIGHT = 982;

// A display at the desktop origin whose visible frame leaves `menu_bar` at the top, with ears that
// leave `gap` between them.
ScreenInfo display(double inset, double menu_bar, std::optional<double> gap = std::nullopt,
                   double ear_height = 0) {
  // The visible frame is HEIGHT - menu_bar tall, so the band between frame top and visible top
  // equals menu_bar.
  ScreenInfo screen{.name = "Built-in",
                    .frame = {0, 0, WIDTH, HEIGHT},
                    .visible = {0, 0, WIDTH, HEIGHT - menu_bar},
                    .scale = 2,
                    .inset = inset};
  if (gap) {
    // Each ear takes half of what the gap leaves: a gap of 80 gives two ears of (1512 - 80) / 2 =
    // 716.
    const double ear = (WIDTH - *gap) / 2;
    screen.left_ear = EarArea{ear, ear_height};
    screen.right_ear = EarArea{ear, ear_height};
  }
  return screen;
}

TEST(NotchPlacementTest, RulesAndReasonsAtTheirBoundaries) {
  struct Case {
    const char* name;
    ScreenInfo screen;
    bool has_notch;
    std::string reason;
    double notch_height;
    double occluded_top;
  };
  // The asterisk is part of the reason text as returned, not a pattern.
  const std::string EARS = "auxiliaryTop*Area width with notch gap";
  const std::string OUTSIDE = "notch gap width outside expected range";
  auto right_ear_only = display(0, 24);
  // A right ear of 1312 leaves a 200-point gap with no left ear, and it still counts as a notch.
  right_ear_only.right_ear = EarArea{WIDTH - 200, 0};
  auto negative_inset = display(-1, 24);
  // A negative inset on a display narrowed to 200 points yields the "insufficient notch signals"
  // reason rather than the "nothing" one.
  negative_inset.frame.width = negative_inset.visible.width = 200;
  // Gaps of exactly 80 and 320 pass while 79.9 and 320.1 fail, so the range is inclusive.
  // occludedTop is menu bar plus notch height (24 + 32 = 56). The 38-point ear height in "gap 320"
  // becomes the notch height. A 400 gap passes only under the 37-point menu bar: 37 + 32 = 69.
  const Case cases[] = {
      {"inset", display(37, 37), true, "safeAreaInsets.top > 0", 37, 37},
      {"gap 80", display(0, 24, 80), true, EARS, 32, 56},
      {"gap 320", display(0, 24, 320, 38), true, EARS, 38, 62},
      {"gap 79.9", display(0, 24, 79.9), false, OUTSIDE, 0, 0},
      {"gap 320.1", display(0, 24, 320.1), false, OUTSIDE, 0, 0},
      {"wide gap, tall menu bar", display(0, 37, 400), true, "menu bar height with left ear gap",
       32, 69},
      {"wide gap, short menu bar", display(0, 24, 400), false, OUTSIDE, 0, 0},
      {"right ear only", right_ear_only, true, EARS, 32, 56},
      {"nothing", display(0, 24), false,
       "no safeAreaInsets.top and no auxiliary ear areas on selected screen", 0, 0},
      {"partial signals", negative_inset, false,
       "insufficient notch signals (inset=0, ears partial)", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reading = read_notch_placement(std::vector{c.screen}, c.screen);
    ASSERT_TRUE(reading);
    const auto& p = reading->placement;
    EXPECT_EQ(p.has_notch, c.has_notch);
    EXPECT_EQ(reading->reason, c.reason);
    EXPECT_DOUBLE_EQ(p.notch_height, c.notch_height);
    EXPECT_DOUBLE_EQ(p.occluded_top, c.occluded_top);
    // menu_bar_height is occludedTop minus notch height, floored at zero. The inset case gives 37
    // - 37 = 0, and gap 80 gives 56 - 32 = 24.
    EXPECT_DOUBLE_EQ(p.menu_bar_height, std::max(c.occluded_top - c.notch_height, 0.0));
  }
}

TEST(NotchPlacementTest, NotchedDisplayGetsTheWidePanelAtTheTop) {
  const auto screen = display(37, 37);
  const auto p = read_notch_placement(std::vector{screen}, screen)->placement;
  EXPECT_EQ(p.panel_width, 520);
  EXPECT_EQ(p.panel_height, 140);
  EXPECT_EQ(p.panel_y_from_top, 0);
  // (1512 - 520) / 2 = 496.
  EXPECT_EQ(p.panel_x, (WIDTH - 520) / 2);
  EXPECT_EQ(p.menu_bar_height, 0);
}

TEST(NotchPlacementTest, PlainDisplayGetsTheSmallPanelBelowTheTop) {
  auto screen = display(0, 24);
  screen.frame.x = 100;
  const auto p = read_notch_placement(std::vector{screen}, screen)->placement;
  EXPECT_EQ(p.panel_width, 200);
  EXPECT_EQ(p.panel_height, 56);
  // The plain panel sits 12 points below the top. Its x includes the display's own 100 offset: 100
  // + (1512 - 200) / 2 = 756.
  EXPECT_EQ(p.panel_y_from_top, 12);
  EXPECT_EQ(p.panel_x, 100 + (WIDTH - 200) / 2);
}

TEST(NotchPlacementTest, TiesKeepTheEarlierDisplay) {
  auto first = display(37, 37);
  auto second = display(37, 37);
  second.frame.x = second.visible.x = WIDTH;
  const auto plain = display(0, 24);
  // The plain display is the one passed as selected, yet a notched display is used. Between the
  // two equal notched ones the first wins, so x is 496 rather than 1512 + 496.
  const auto p = read_notch_placement(std::vector{plain, first, second}, plain)->placement;
  EXPECT_TRUE(p.has_notch);
  EXPECT_EQ(p.panel_x, (WIDTH - 520) / 2);
}

// The band is measured against the display's own top edge, wherever it sits in the desktop.
TEST(NotchPlacementTest, SecondaryDisplayMeasuresItsOwnMenuBar) {
  auto above = display(0, 37, 400);
  // The notched display sits above the primary, at y = 982, with its visible frame moved along
  // with it.
  above.frame.y = HEIGHT;
  above.visible.y = HEIGHT;
  const auto primary = display(0, 24);
  const auto p = read_notch_placement(std::vector{primary, above}, primary)->placement;
  EXPECT_TRUE(p.has_notch);
  // The 37-point band of that display plus a 32-point notch: 69.
  EXPECT_EQ(p.occluded_top, 37 + 32);
}

TEST(NotchPlacementTest, NoDisplayNoPlacement) {
  // No displays and no selected screen give no reading at all, rather than a placement without a
  // notch.
  EXPECT_FALSE(read_notch_placement({}, std::nullopt));
}

TEST(NotchPlacementTest, PayloadKeysFollowTheirDeclaredOrder) {
  const auto json = to_json(
      notch_form(read_notch_placement(std::vector{display(37, 37)}, display(37, 37))->placement));
  EXPECT_EQ(json["behindNotch"], true);
  EXPECT_EQ(json["displayId"], "");
  EXPECT_EQ(json.begin().key(), "hasNotch");
  // The payload has 19 keys, starting with "hasNotch".
  EXPECT_EQ(json.size(), 19u);
}

TEST(NotchPlacementQueryTest, ComputesStoresAndThenAnswersTheStoredRecord) {
  testing::TestApp test;
  test.screens().set({display(37, 37)});
  const auto first = test.invoke("get_notch_placement");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)["notchHeight"], 37);
  // Computing the answer on request stores it without emitting a placement event.
  EXPECT_TRUE(test.pages().events_named("notch:placement").empty());

  // With a record stored, the answer needs neither the displays nor the main thread.
  test.screens().set({});
  // Holds the main loop, so the query below can only succeed from the stored record.
  testing::MainLoopStall stall(test.app().loop());
  const auto stored = query_notch_placement(test.app());
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->notch_height, 37);
}

TEST(NotchPlacementQueryTest, NothingStoredAndNoDisplayAnswersNull) {
  testing::TestApp test;
  test.screens().set({});
  // With nothing stored and no display, the command answers JSON null and stores nothing.
  EXPECT_EQ(test.invoke("get_notch_placement"), nlohmann::json(nullptr));
  EXPECT_FALSE(notch_overlay::overlay_state_of(test.app()).last_placement());
}

}  // namespace
}  // namespace tarnwick::notch_overlay
