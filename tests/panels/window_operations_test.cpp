#include "panels/window_operations.h"

#include <gtest/gtest.h>

#include <atomic>

#include "support/test_app.h"

namespace tarnwick::panels {
namespace {

// Two side-by-side displays of 1000 x 800 points; the second is named "Right".
std::vector<platform::ScreenInfo> two_displays() {
  return {{.name = "Left", .frame = {0, 0, 1000, 800}, .visible = {0, 0, 1000, 780}},
          {.name = "Right", .frame = {1000, 0, 1000, 800}, .visible = {1000, 0, 1000, 780}}};
}

// Displays that change under the reader: once armed, the next reading has both and every later
// one only the first, as when a display is unplugged between two questions.
class UnpluggedWhileAsked final : public platform::Screens {
 public:
  void unplug_after_next_reading() { armed_ = true; }

  std::vector<platform::ScreenInfo> screens() const override {
    auto displays = two_displays();
    if (armed_ && readings_since_armed_++ > 0) displays.pop_back();
    return displays;
  }
  std::optional<platform::ScreenInfo> main_screen() const override { return screens().front(); }
  void observe_changes(std::function<void()>) override {}

 private:
  std::atomic<bool> armed_ = false;
  mutable std::atomic<int> readings_since_armed_ = 0;
};

// The overlay's window over the right display.
bool place_on_the_right(testing::TestApp& test) {
  return test.app().windows().update("notch", [](shell::WindowState& window) {
    window.x = 1400;
    window.y = 300;
    window.width = 200;
    window.height = 40;
  });
}

TEST(WindowOperationsTest, TheCurrentDisplayIsTheOneUnderTheWindowsCentre) {
  testing::TestApp test;
  test.screens().set(two_displays());
  ASSERT_TRUE(place_on_the_right(test));

  const auto display = current_monitor(test.app(), "notch");

  ASSERT_TRUE(display);
  EXPECT_EQ(display->name, "Right");
  EXPECT_EQ(current_monitor(test.app(), "no-such-window"), std::nullopt);
}

TEST(WindowOperationsTest, TheCurrentDisplayComesFromTheReadingItWasFoundIn) {
  testing::TestApp test;
  const auto screens = std::make_shared<UnpluggedWhileAsked>();
  test.app().platform().screens = screens;
  ASSERT_TRUE(place_on_the_right(test));
  screens->unplug_after_next_reading();

  const auto display = current_monitor(test.app(), "notch");

  ASSERT_TRUE(display);
  EXPECT_EQ(display->name, "Right");
  EXPECT_EQ(display->x, 1000);
}

}  // namespace
}  // namespace tarnwick::panels
