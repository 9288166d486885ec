/*
 * Checks where windows land on the primary display: upper_centre against a table of displays, and
 * the onboarding window shown through a test app whose display query answers from OneDisplay. A
 * second show must keep a moved position but restore the on-top, focused and visible flags.
 */
#include "services/window_placement.h"

#include <gtest/gtest.h>

#include "services/onboarding.h"
#include "support/test_app.h"

namespace tarnwick::services::window_placement {
namespace {

// Answers every primary() call with the one result given at construction: a display, no display,
// or an error message.
class OneDisplay final : public shell::Displays {
 public:
  explicit OneDisplay(std::expected<std::optional<shell::Display>, std::string> primary)
      : primary_(std::move(primary)) {}
  std::expected<std::optional<shell::Display>, std::string> primary() const override {
    return primary_;
  }

 private:
  std::expected<std::optional<shell::Display>, std::string> primary_;
};

TEST(WindowPlacementTest, UpperCentreOfTheDisplay) {
  struct Case {
    shell::Display display;
    double width;
    Position position;
  };
  // Expected x values are (display width / its third field − window width) / 2: (2880/2 − 560)/2 =
  // 440, (1920/1 − 640)/2 = 640 and (1000/2 − 560)/2 = −30, so a window wider than the display
  // gets a negative x; y is 0.18 of 900 and 1080 in the first two rows but 48 in the short last
  // one.
  const Case cases[] = {
      {{2880, 1800, 2}, 560, {440, 162}},
      {{1920, 1080, 1}, 640, {640, 194.4}},
      {{1000, 200, 2}, 560, {-30, 48}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.display.width);
    const auto position = upper_centre(c.display, c.width);
    EXPECT_DOUBLE_EQ(position.x, c.position.x);
    EXPECT_DOUBLE_EQ(position.y, c.position.y);
  }
}

TEST(WindowPlacementTest, PlacedOnceWhenCreatedAndLeftWhereItIsAfterwards) {
  struct Case {
    std::string name;
    std::expected<std::optional<shell::Display>, std::string> primary;
    Position created_at;
  };
  const Case cases[] = {
      {"primary display", shell::Display{2880, 1800, 2}, {440, 162}},
      {"no display", std::optional<shell::Display>(), {0, 0}},
      {"failed question", std::unexpected(std::string("no screen")), {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestApp test;
    test.app().manage<shell::Displays>(std::make_shared<OneDisplay>(c.primary));
    const auto where = [&] {
      const auto window = test.app().windows().get("onboarding").value();
      return Position{window.x, window.y};
    };

    ASSERT_TRUE(onboarding::show_onboarding_window(test.app()));
    EXPECT_EQ(where(), c.created_at);

    test.app().windows().update("onboarding", [](shell::WindowState& window) {
      window.x = 5;
      window.always_on_top = false;
      window.focused = false;
    });
    ASSERT_TRUE(onboarding::show_onboarding_window(test.app()));
    EXPECT_EQ(where().x, 5);
    const auto shown = test.app().windows().get("onboarding").value();
    EXPECT_TRUE(shown.always_on_top && shown.focused && shown.visible);
  }
}

}  // namespace
}  // namespace tarnwick::services::window_placement
