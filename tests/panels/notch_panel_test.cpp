/*
 * Exercises the notch overlay panel through a headless test app. The fixture installs one notched
 * display, shows the overlay on the main thread through the panel registry, and reads the "notch"
 * window back through the "window.state" control. Tests then drive the set_notch_click_through and
 * refresh_notch_overlay commands. They check the frame, panel flags, log lines, "notch:placement"
 * page events and the space the window joins. SetUp runs before each test, so the display is in
 * place before anything is shown.
 */
#include "panels/notch_panel.h"

#include <gtest/gtest.h>

#include "panels/overlay_state.h"
#include "panels/panels.h"
#include "shell/headless/screen_controls.h"
#include "storage/settings.h"
#include "support/test_app.h"

namespace tarnwick::notch_overlay {
namespace {

using nlohmann::json;

// A notched built-in display of 1512 x 982 points at the desktop origin.
platform::ScreenInfo notched_display() {
  // Inset 37 is the value later expected as occludedTop and, negated, as the window's
  // additional_top_inset. The visible height of 945 is the 982-point frame less that inset.
  return {.name = "Built-in Retina Display",
          .frame = {0, 0, 1512, 982},
          .visible = {0, 0, 1512, 945},
          .scale = 2,
          .inset = 37};
}

class NotchPanelTest : public ::testing::Test {
 protected:
  // The display is set before any show, so the first placement is read from this notched screen.
  void SetUp() override { test_.screens().set({notched_display()}); }

  // Shows the overlay on the app's main thread and passes back that show's result.
  std::expected<void, std::string> show_overlay() {
    std::expected<void, std::string> shown;
    test_.on_main([&] {
      shown = panels::panels_of(test_.app()).show(test_.app(), panels::PanelWindow::Overlay);
    });
    return shown;
  }

  // value() throws if the control call fails, which fails the test rather than comparing against
  // an empty state.
  json window() { return test_.app().control("window.state", {{"label", "notch"}}).value(); }

  // Packs the frame as an [x, y, width, height] array so a whole frame compares in one
  // expectation.
  json frame() {
    const auto state = window();
    return {state["x"], state["y"], state["width"], state["height"]};
  }

  testing::TestApp test_;
};

TEST_F(NotchPanelTest, ShowConvertsOnceIntoTheOverlayPanelBehindTheNotch) {
  ASSERT_TRUE(show_overlay());
  // The second show checks that conversion happens once: the configuration line is logged a single
  // time, while each show still emits its own placement event.
  ASSERT_TRUE(show_overlay());
  const auto state = window();
  // Level, behavior and mask are compared as the raw numbers the panel reports.
  EXPECT_EQ(state["panel"],
            (json{{"level", 27}, {"behavior", 0x151}, {"mask", 0x8080}, {"can_become_key", true}}));
  EXPECT_TRUE(state["visible"]);
  EXPECT_TRUE(state["click_through"]);
  // 520 x 140 centred on the display, touching its top edge.
  EXPECT_EQ(frame(), (json{496, 0, 520, 140}));
  EXPECT_EQ(test_.logs().matching("notch overlay panel configured").size(), 1u);

  const auto placements = test_.pages().events_named("notch:placement");
  ASSERT_EQ(placements.size(), 2u);
  EXPECT_EQ(placements.back().payload["behindNotch"], true);
  // occludedTop is the display's 37-point inset.
  EXPECT_EQ(placements.back().payload["occludedTop"], 37);

  const auto spaces = test_.spaces().spaces();
  ASSERT_EQ(spaces.size(), 1u);
  // One space is created, at the highest int32 level, and the notch window is the first window in
  // it.
  EXPECT_EQ(spaces.begin()->second.level, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(spaces.begin()->second.windows.front(),
            test_.app().windows().get("notch")->window_number);
  // The window's extra top inset is the display inset negated: 37 becomes -37.
  EXPECT_EQ(test_.app().windows().get("notch")->additional_top_inset, -37);
}

TEST_F(NotchPanelTest, InteractiveSizeShrinksThePanelUnderTheMiddleAndClickThroughRestoresIt) {
  ASSERT_TRUE(show_overlay());
  ASSERT_TRUE(
      test_.invoke("set_notch_click_through",
                   {{"ignore", false}, {"interactiveWidth", 187}, {"interactiveHeight", 76}}));
  // Worked example: x = 496 + (520 - 187) / 2 = 662.5, so the 187 x 76 box stays centred under the
  // full panel and keeps y 0.
  EXPECT_EQ(frame(), (json{496 + (520 - 187) / 2.0, 0, 187, 76}));
  EXPECT_FALSE(window()["click_through"]);
  // Turning click-through off also leaves the window focused.
  EXPECT_TRUE(window()["focused"]);

  ASSERT_TRUE(
      test_.invoke("set_notch_click_through",
                   {{"ignore", true}, {"interactiveWidth", 187}, {"interactiveHeight", 76}}));
  // With ignore true the sizes are still sent, yet the full 520 x 140 frame comes back.
  EXPECT_EQ(frame(), (json{496, 0, 520, 140}));
  EXPECT_TRUE(window()["click_through"]);
}

TEST_F(NotchPanelTest, ZeroInteractiveSizeIsRefusedAndChangesNothing) {
  ASSERT_TRUE(show_overlay());
  const auto before = window();
  // Both ignore values are tried, since the size check applies whichever mode is asked for.
  for (const bool ignore : {true, false}) {
    EXPECT_EQ(
        test_.invoke("set_notch_click_through",
                     {{"ignore", ignore}, {"interactiveWidth", 0}, {"interactiveHeight", 76}}),
        std::unexpected(
            std::string("notch interactive size must contain positive finite numbers")));
  }
  EXPECT_EQ(window(), before);
  // A refused call leaves notch_interactive false as well as the window state unchanged.
  EXPECT_FALSE(overlay_state_of(test_.app()).notch_interactive);
}

TEST_F(NotchPanelTest, ClickThroughBeforeTheFirstShowFindsNoPanel) {
  // No show has run yet, so the command fails with the panel lookup error instead of resizing
  // anything.
  EXPECT_EQ(test_.invoke("set_notch_click_through",
                         {{"ignore", true}, {"interactiveWidth", 1}, {"interactiveHeight", 1}}),
            std::unexpected(std::string("notch panel not found: PanelNotFound")));
}

TEST_F(NotchPanelTest, FloatingSettingBeatsTheNotch) {
  auto settings = storage::settings::load_settings(test_.app());
  settings.overlay_placement = storage::models::OverlayPlacement::Floating;
  ASSERT_TRUE(storage::settings::save_settings(test_.app(), settings));
  // refresh_notch_overlay emits a placement without any prior show.
  ASSERT_TRUE(test_.invoke("refresh_notch_overlay"));
  const auto placement = test_.pages().events_named("notch:placement").back().payload;
  // The Floating setting turns behindNotch off while hasNotch still reports the notch. displayId
  // carries the screen's name.
  EXPECT_EQ(placement["behindNotch"], false);
  EXPECT_EQ(placement["hasNotch"], true);
  EXPECT_EQ(placement["displayId"], "Built-in Retina Display");
}

TEST_F(NotchPanelTest, SpaceAndScreenChangesPlaceTheOverlayAgain) {
  // Registered here so the screens.set control below can be used.
  shell::headless::register_screen_controls(test_.app());
  test_.on_main([&] { init_workspace_observer(test_.app()); });
  ASSERT_TRUE(test_.app().control("space.change", json::object()));
  // A space change alone is enough to emit the first placement.
  ASSERT_TRUE(test_.pages().wait_for("notch:placement", 1));
  ASSERT_TRUE(test_.app().control(
      "screens.set",
      {{"screens",
        json::array({{{"name", "Plain"},
                      {"frame", {{"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1080}}},
                      {"visible", {{"x", 0}, {"y", 0}, {"width", 1920}, {"height", 1055}}},
                      {"scale", 1},
                      {"inset", 0},
                      {"left_ear", nullptr},
                      {"right_ear", nullptr}}})}}));
  // Swapping in a plain display with zero inset and no ears emits a second placement, now not
  // behind a notch.
  ASSERT_TRUE(test_.pages().wait_for("notch:placement", 2));
  EXPECT_EQ(test_.pages().events_named("notch:placement").back().payload["behindNotch"], false);
}

TEST_F(NotchPanelTest, MissingSpaceFunctionsOnlyCostTheMergeWithTheMenuBar) {
  // Dropping one space function must not stop the overlay from showing.
  test_.spaces().remove_function("CGSSpaceSetAbsoluteLevel");
  ASSERT_TRUE(show_overlay());
  ASSERT_TRUE(show_overlay());
  EXPECT_TRUE(window()["visible"]);
  // The missing symbol is logged once across two shows, but the unavailable space is logged on
  // each show.
  EXPECT_EQ(test_.logs().matching("CGS symbol 'CGSSpaceSetAbsoluteLevel' not found").size(), 1u);
  EXPECT_EQ(test_.logs().matching("notch CGS space unavailable").size(), 2u);
}

}  // namespace
}  // namespace tarnwick::notch_overlay
