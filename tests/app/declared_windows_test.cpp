#include <gtest/gtest.h>

#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::HeadlessProcess;

HeadlessProcess::Options on_home(const testing::ScopedHome& home) {
  return HeadlessProcess::on_home(home);
}

json window(std::string title, std::string url, double width, double height, json min_width,
            json min_height, bool framed, bool always_on_top) {
  return json{{"visible", false},
              {"focused", false},
              {"x", 0.0},
              {"y", 0.0},
              {"width", width},
              {"height", height},
              {"title", title},
              {"url", url},
              {"resizable", framed},
              {"decorations", framed},
              {"always_on_top", always_on_top},
              {"skip_taskbar", true},
              {"transparent", true},
              {"min_width", min_width},
              {"min_height", min_height},
              {"click_through", false},
              {"panel", nullptr}};
}

TEST(DeclaredWindowsTest, TheFourDeclaredWindowsExistHiddenWithTheirSettings) {
  const struct {
    const char* label;
    json state;
  } cases[] = {
      {"main", window("TarnWick", "index.html", 1040, 720, 860.0, 600.0, true, false)},
      {"bubble", window("TarnWick Bubble", "index.html?window=bubble", 660, 104, nullptr, nullptr,
                        false, true)},
      {"notch", window("TarnWick Notch", "index.html?window=notch", 220, 120, nullptr, nullptr,
                       false, false)},
      {"review", window("TarnWick Review", "index.html?window=review", 480, 220, nullptr, nullptr,
                        false, true)},
  };
  testing::ScopedHome home;
  HeadlessProcess process(on_home(home));
  ASSERT_TRUE(testing::is_ready_line(process.next()));
  int id = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto answer =
        process.call({{"id", ++id}, {"control", "window.state"}, {"label", c.label}});
    EXPECT_EQ(answer, (json{{"id", id}, {"ok", c.state}}));
  }
  process.close_input();
  EXPECT_EQ(process.wait_exit(), 0);
}

TEST(DeclaredWindowsTest, UndeclaredLabelsFindNoWindow) {
  testing::ScopedHome home;
  HeadlessProcess process(on_home(home));
  ASSERT_TRUE(testing::is_ready_line(process.next()));
  int id = 0;
  for (const char* label : {"onboarding", "whats-new", "settings"}) {
    SCOPED_TRACE(label);
    const auto answer = process.call({{"id", ++id}, {"control", "window.state"}, {"label", label}});
    EXPECT_EQ(answer, (json{{"id", id}, {"err", std::string("window not found: ") + label}}));
  }
  process.close_input();
  EXPECT_EQ(process.wait_exit(), 0);
}

}  // namespace
}  // namespace tarnwick
