// The saved places and sizes put back at start on the displays of today, which may not be those
// the file was saved on.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <vector>

#include "shell/window_geometry.h"
#include "support/temp_dir.h"

namespace tarnwick::shell {
namespace {

using nlohmann::json;

// Two 1920 x 1080 displays set diagonally (global coordinates, y up, points): the second right of
// and below the primary one, at desktop pixels (1920, 1080).
const std::vector<platform::ScreenInfo> DIAGONAL = {
    {.name = "Primary", .frame = {0, 0, 1920, 1080}, .visible = {0, 0, 1920, 1080}},
    {.name = "Lower", .frame = {1920, -1080, 1920, 1080}, .visible = {1920, -1080, 1920, 1080}},
};

struct Geometry {
  double x, y, width, height;
  bool operator==(const Geometry&) const = default;
};

Geometry restored(const json& saved) {
  testing::TempDir dir;
  const auto file = dir / ".window-state.json";
  std::ofstream(file) << json{{"main", saved}}.dump();
  WindowRegistry windows;
  windows.create({.label = "main",
                  .title = "",
                  .url = "",
                  .width = 1040,
                  .height = 720,
                  .min_width = 860,
                  .min_height = 600});
  restore_window_geometry(windows, DIAGONAL, file);
  const auto main = windows.get("main").value();
  return {main.x, main.y, main.width, main.height};
}

TEST(WindowGeometryRestoreTest, ASavedPlaceIsPutBackWhereADisplayShowsTheWindow) {
  struct Case {
    const char* what;
    json saved;
    Geometry placed;
  };
  const Case cases[] = {
      {"on the primary display",
       {{"x", 120}, {"y", 80}, {"width", 1100}, {"height", 760}},
       {120, 80, 1100, 760}},
      {"on the lower display",
       {{"x", 2000}, {"y", 1500}, {"width", 1040}, {"height", 720}},
       {2000, 1500, 1040, 720}},
      // Its top 40 points on the nearest display, the primary one.
      {"between the displays",
       {{"x", 100}, {"y", 1300}, {"width", 1040}, {"height", 720}},
       {100, 1040, 1040, 720}},
      // The window system would show it no smaller.
      {"below the window's minimum",
       {{"x", 120}, {"y", 80}, {"width", 10}, {"height", 10}},
       {120, 80, 860, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(restored(c.saved), c.placed);
  }
}

}  // namespace
}  // namespace tarnwick::shell
