#include "shell/window_reports.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace tarnwick::shell {
namespace {

using nlohmann::json;

class WindowReportsTest : public ::testing::Test {
 protected:
  std::vector<Event> moves() { return test_.pages().events_named(WINDOW_MOVED_EVENT); }

  testing::TestApp test_;
};

TEST_F(WindowReportsTest, APageMovingItsWindowHearsWhereItWent) {
  ASSERT_TRUE(test_.invoke("window:set_position", {{"x", 40.0}, {"y", 25.5}}, "notch"));
  ASSERT_TRUE(test_.pages().wait_for(WINDOW_MOVED_EVENT));
  const auto heard = moves();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].target, "notch");
  EXPECT_EQ(heard[0].payload, (json{{"x", 40.0}, {"y", 25.5}}));
}

TEST_F(WindowReportsTest, OnlyAChangedPositionCountsAsAMove) {
  struct Case {
    const char* what;
    std::function<void(WindowState&)> change;
    std::size_t moves;
  };
  const Case cases[] = {
      {"resized", [](WindowState& window) { window.width += 10; }, 0},
      {"shown", [](WindowState& window) { window.visible = true; }, 0},
      {"moved across", [](WindowState& window) { window.x += 1; }, 1},
      {"moved down", [](WindowState& window) { window.y += 1; }, 1},
      {"moved both ways", [](WindowState& window) { window.x = window.y = 300; }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_.pages().clear();
    test_.on_main([&] { ASSERT_TRUE(test_.app().windows().update("main", c.change)); });
    EXPECT_EQ(moves().size(), c.moves);
  }
}

TEST_F(WindowReportsTest, TheProgramPlacingAWindowTellsItsPage) {
  test_.screens().set(
      {{.name = "Wide", .frame = {0, 0, 1920, 1080}, .visible = {0, 0, 1920, 1050}, .scale = 1}});
  ASSERT_TRUE(
      test_.invoke("update_floating_overlay_position", {{"x", 700.0}, {"y", 400.0}}, "notch"));
  ASSERT_TRUE(test_.pages().wait_for(WINDOW_MOVED_EVENT));
  const auto heard = moves().back();
  EXPECT_EQ(heard.target, "notch");
  EXPECT_EQ(heard.payload, (json{{"x", 700.0}, {"y", 400.0}}));
}

TEST_F(WindowReportsTest, AWindowsPageHearsItGainAndLoseTheFocus) {
  for (const bool focused : {true, false}) {
    test_.pages().clear();
    test_.app().send_window_event("main", {WindowEvent::Kind::Focused, focused});
    ASSERT_TRUE(test_.pages().wait_for(WINDOW_FOCUS_CHANGED_EVENT));
    const auto heard = test_.pages().events_named(WINDOW_FOCUS_CHANGED_EVENT);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].target, "main");
    EXPECT_EQ(heard[0].payload, focused);
  }
}

}  // namespace
}  // namespace tarnwick::shell
