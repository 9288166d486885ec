#include "panels/companion_bar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <optional>

#include "dictation/state.h"
#include "panels/panels.h"
#include "panels/window_operations.h"
#include "storage/settings.h"
#include "storage/settings_model.h"
#include "support/test_app.h"

namespace tarnwick::bubble {
namespace {

using nlohmann::json;

// 2560 x 1600 pixels at the desktop origin, scale 1.
platform::ScreenInfo wide_display() {
  return {.name = "Wide", .frame = {0, 0, 2560, 1600}, .visible = {0, 0, 2560, 1575}};
}

class CompanionBarTest : public ::testing::Test {
 protected:
  void SetUp() override { test_.screens().set({wide_display()}); }

  std::expected<void, std::string> show() {
    std::expected<void, std::string> shown;
    test_.on_main([&] {
      shown = panels::panels_of(test_.app()).show(test_.app(), panels::PanelWindow::CompanionBar);
    });
    return shown;
  }

  void save_position(std::optional<double> x, std::optional<double> y) {
    auto settings = storage::settings::load_settings(test_.app());
    settings.companion_x = x;
    settings.companion_y = y;
    ASSERT_TRUE(storage::settings::save_settings(test_.app(), settings));
  }

  json window() { return test_.app().control("window.state", {{"label", "bubble"}}).value(); }
  json frame() {
    const auto state = window();
    return {state["x"], state["y"], state["width"], state["height"]};
  }

  testing::TestApp test_;
};

TEST_F(CompanionBarTest, ShowConvertsOnceIntoTheBarPanelAtItsDefaultPlace) {
  ASSERT_TRUE(show());
  ASSERT_TRUE(show());
  const auto state = window();
  EXPECT_EQ(state["panel"],
            (json{{"level", 25}, {"behavior", 0x141}, {"mask", 0x80}, {"can_become_key", false}}));
  EXPECT_TRUE(state["visible"]);
  EXPECT_TRUE(state["always_on_top"]);
  EXPECT_EQ(frame(), (json{950, 1396, 660, 104}));
  EXPECT_EQ(test_.logs().matching("bubble panel configured for all-workspace visibility").size(),
            1u);
}

TEST_F(CompanionBarTest, ASavedCornerIsUsedTruncatedOnlyWhenBothHalvesAreSaved) {
  struct Case {
    std::optional<double> x, y;
    json corner;
  };
  const Case cases[] = {
      {-10.7, 40.9, {-10, 40}},
      // On no display (one since unplugged, say): shown with a grip of 100 x 40 of it on the
      // display's work area, below its top 25 pixels.
      {3000.2, -400.9, {2460, 25}},
      {120, std::nullopt, {950, 1396}},
      {std::nullopt, std::nullopt, {950, 1396}},
  };
  for (const auto& c : cases) {
    save_position(c.x, c.y);
    ASSERT_TRUE(show());
    const auto state = window();
    EXPECT_EQ((json{state["x"], state["y"]}), c.corner) << c.corner;
  }
}

// The bar's 660 x 104 and its rise of 204 are points: in pixels they follow the display's scale.
TEST_F(CompanionBarTest, DefaultPlaceFollowsThePrimaryDisplayInPixels) {
  struct Case {
    uint32_t width, height;
    int32_t x;
    double scale;
    PixelPoint corner;
  };
  const Case cases[] = {
      {2560, 1600, 0, 1, {950, 1396}},
      {2881, 1800, -1440, 1, {-1440 + 1110, 1596}},  // 1110.5 rounds toward zero
      {500, 300, 0, 1, {-80, 96}},
      {3840, 2160, 0, 2, {1260, 1752}},
      {2880, 1800, 0, 1.5, {945, 1494}},
  };
  for (const auto& c : cases) {
    platform::Monitor primary;
    primary.width = c.width;
    primary.height = c.height;
    primary.x = c.x;
    primary.scale = c.scale;
    EXPECT_EQ(default_companion_position(primary), c.corner) << c.width << " at " << c.scale;
  }
}

// At scale 2 the bar is as many points as its page lays itself out in, and shown again it stays.
TEST_F(CompanionBarTest, AtScaleTwoTheBarIsSizedInPointsAndShownAgainWhereItWas) {
  test_.screens().set(
      {{.name = "Studio", .frame = {0, 0, 1920, 1080}, .visible = {0, 0, 1920, 1080}, .scale = 2}});
  ASSERT_TRUE(show());
  EXPECT_EQ(frame(), (json{630, 876, 660, 104}));
  // The page reports the bar's corner in pixels, as it reads it.
  const auto corner = test_.invoke("window:outer_position", json::object(), "bubble").value();
  ASSERT_EQ(test_.invoke("update_companion_position", {{"x", corner["x"]}, {"y", corner["y"]}}),
            json(nullptr));
  for (int show_again = 0; show_again < 3; ++show_again) ASSERT_TRUE(show());
  EXPECT_EQ(frame(), (json{630, 876, 660, 104}));
}

TEST_F(CompanionBarTest, WithoutAPrimaryDisplayTheBarKeepsItsPlaceAndStillShows) {
  ASSERT_TRUE(show());
  test_.screens().set({});
  ASSERT_TRUE(show());
  EXPECT_EQ(frame(), (json{950, 1396, 660, 104}));
  EXPECT_TRUE(window()["visible"]);
}

TEST_F(CompanionBarTest, HideBeforeAnyShowHidesThePlainWindow) {
  test_.app().windows().update("bubble", [](shell::WindowState& w) { w.visible = true; });
  ASSERT_EQ(test_.invoke("hide_companion_cmd"), json(nullptr));
  EXPECT_FALSE(window()["visible"]);
  EXPECT_EQ(window()["panel"], nullptr);

  ASSERT_TRUE(show());
  ASSERT_EQ(test_.invoke("hide_companion_cmd"), json(nullptr));
  EXPECT_FALSE(window()["visible"]);
}

TEST_F(CompanionBarTest, PositionIsSavedAsReportedWithoutMovingTheBar) {
  ASSERT_TRUE(show());
  const auto events_before = test_.pages().events().size();
  ASSERT_EQ(test_.invoke("update_companion_position", {{"x", 12.5}, {"y", 40.25}}), json(nullptr));
  const auto settings = storage::settings::load_settings(test_.app());
  EXPECT_EQ(settings.companion_x, 12.5);
  EXPECT_EQ(settings.companion_y, 40.25);
  EXPECT_EQ(frame(), (json{950, 1396, 660, 104}));
  EXPECT_EQ(test_.pages().events().size(), events_before);
}

// The wide display spans 0..2560 x 0..1600 pixels, its work area below a 25-pixel menu bar, and the
// bar is 660 x 104: a corner stays while the bar's top and a grip of it lie on the work area.
TEST_F(CompanionBarTest, APositionWhereNoDisplayShowsTheBarIsPulledOntoOne) {
  const struct {
    double x, y;
    double saved_x, saved_y;
  } cases[] = {
      {-560, 25, -560, 25},      {-659, -103, -560, 25},      {2560, 1600, 2460, 1560},
      {1e308, -1e308, 2460, 25}, {-1e308, 1e308, -560, 1560}, {-5000.5, 800, -560, 800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::pair(c.x, c.y)));
    ASSERT_EQ(test_.invoke("update_companion_position", {{"x", c.x}, {"y", c.y}}), json(nullptr));
    const auto settings = storage::settings::load_settings(test_.app());
    EXPECT_EQ(settings.companion_x, c.saved_x);
    EXPECT_EQ(settings.companion_y, c.saved_y);
  }
  // Onto a display at scale 2 the grip is as large as it is there: 200 x 80 pixels.
  test_.screens().set({wide_display(),
                       {.name = "Studio",
                        .frame = {2560, 0, 1440, 900},
                        .visible = {2560, 0, 1440, 900},
                        .scale = 2}});
  ASSERT_EQ(test_.invoke("update_companion_position", {{"x", 1e9}, {"y", 1e9}}), json(nullptr));
  const auto settings = storage::settings::load_settings(test_.app());
  EXPECT_EQ(settings.companion_x, 7800);
  EXPECT_EQ(settings.companion_y, 3120);
}

// The page reports every move of the bar's window, the app's own placing of it at the saved corner
// included: a corner kept for a display that is not connected now stays, whether the bar was left
// there or pulled onto a display there is; a drag elsewhere is saved.
TEST_F(CompanionBarTest, AReportOfWhereTheSavedCornerPutsTheBarKeepsTheCorner) {
  save_position(3000.2, -400.9);
  ASSERT_TRUE(show());
  const auto held = platform::onto_work_area(panels::available_monitors(test_.app()), {3000, -400},
                                             BAR_WIDTH, BAR_HEIGHT);
  ASSERT_NE(held, (platform::DesktopPoint{3000, -400}));
  const auto state = window();
  ASSERT_EQ((json{state["x"], state["y"]}), (json{held.x, held.y}));
  for (const auto& at : {platform::DesktopPoint{3000, -400}, held}) {
    SCOPED_TRACE(::testing::PrintToString(std::pair(at.x, at.y)));
    ASSERT_EQ(test_.invoke("update_companion_position", {{"x", at.x}, {"y", at.y}}), json(nullptr));
    const auto settings = storage::settings::load_settings(test_.app());
    EXPECT_EQ(settings.companion_x, 3000.2);
    EXPECT_EQ(settings.companion_y, -400.9);
  }
  ASSERT_EQ(test_.invoke("update_companion_position", {{"x", 100}, {"y", 200}}), json(nullptr));
  const auto settings = storage::settings::load_settings(test_.app());
  EXPECT_EQ(settings.companion_x, 100);
  EXPECT_EQ(settings.companion_y, 200);
}

TEST_F(CompanionBarTest, APositionThatIsNoFiniteNumberIsRefusedAndNothingSaved) {
  ASSERT_EQ(test_.invoke("update_companion_position", {{"x", 5}, {"y", 60}}), json(nullptr));
  const double infinite = std::numeric_limits<double>::infinity();
  const auto refused = test_.invoke("update_companion_position", {{"x", 7}, {"y", -infinite}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "invalid args `y` for command `update_companion_position`: invalid value: floating "
            "point `-inf`, expected a finite f64");
  const auto settings = storage::settings::load_settings(test_.app());
  EXPECT_EQ(settings.companion_x, 5);
  EXPECT_EQ(settings.companion_y, 60);
}

TEST_F(CompanionBarTest, PositionThatCannotBeSavedAnswersTheStoreText) {
  ASSERT_EQ(test_.invoke("update_companion_position", {{"x", 5}, {"y", 6}}), json(nullptr));
  // The write fails once the file's place is taken.
  const auto file = test_.home().data_dir() / storage::settings::STORE_FILE;
  std::filesystem::remove(file);
  std::filesystem::create_directories(file / "blocker");
  const auto saved = test_.invoke("update_companion_position", {{"x", 1}, {"y", 2}});
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().starts_with("Failed to save settings: ")) << saved.error();
}

// Saving the settings runs on the main thread and shows the bar from there: the show runs inside
// the call instead of waiting for the thread it is on.
TEST_F(CompanionBarTest, SavingTheSettingsDuringADictationShowsOrHidesTheBarInPlace) {
  {
    auto session = test_.state().dictation.lock();
    (*session)->transition(dictation::state::DictationEvent::Start);
    (*session)->transition(dictation::state::DictationEvent::Started);
  }
  for (const bool shown : {true, false, true}) {
    auto settings = test_.invoke("get_settings").value();
    settings["showDictationBar"] = shown;
    ASSERT_EQ(test_.invoke("save_settings_cmd", {{"settings", settings}}), json(nullptr));
    EXPECT_EQ(window()["visible"], shown);
  }
}

}  // namespace
}  // namespace tarnwick::bubble
