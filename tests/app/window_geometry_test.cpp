/*
 * Runs the shell twice as a headless child process on one home directory. The first run moves and
 * resizes the main window and the bubble panel, then exits. The test then reads the window-state
 * file directly. The second run checks that the main window comes back where it was left, while
 * the bubble is neither saved nor restored. The helpers share one request counter per process, and
 * every answer must echo the id of its request.
 */
#include "shell/window_geometry.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::HeadlessProcess;

// Both the placement arguments and the window.state answer are compared against this object, so
// its four key names must match the ones the child uses.
json geometry(double x, double y, double width, double height) {
  return json{{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

// Places and sizes a window as its page would.
void place(HeadlessProcess& process, int& id, const std::string& label, const json& where) {
  // Position is set before size, as two separate invoke requests, and each must answer ok with
  // null under the id it was sent with.
  for (const auto& [operation, args] :
       {std::pair{"window:set_position", json{{"x", where["x"]}, {"y", where["y"]}}},
        std::pair{"window:set_size",
                  json{{"width", where["width"]}, {"height", where["height"]}}}}) {
    const auto answer =
        process.call({{"id", ++id}, {"invoke", operation}, {"args", args}, {"window", label}});
    // An ASSERT inside a void helper only returns from the helper, so the calling test keeps
    // running after a failed placement.
    ASSERT_EQ(answer, (json{{"id", id}, {"ok", nullptr}})) << operation;
  }
}

json geometry_of(HeadlessProcess& process, int& id, const std::string& label) {
  // `.at("ok")` throws if the answer carries no ok member, for example when the child reports an
  // error instead.
  const auto state = process.call({{"id", ++id}, {"control", "window.state"}, {"label", label}});
  const auto& ok = state.at("ok");
  return geometry(ok["x"], ok["y"], ok["width"], ok["height"]);
}

TEST(WindowGeometryTest, WindowsButThePanelsPlacedAfreshComeBackWhereTheyWereLeft) {
  testing::ScopedHome home;
  const auto moved = geometry(120, 80, 1100, 760);
  const auto panel = geometry(300, 10, 700, 110);
  {
    HeadlessProcess first(HeadlessProcess::on_home(home));
    ASSERT_TRUE(testing::is_ready_line(first.next())) << first.stderr_text();
    int id = 0;
    place(first, id, "main", moved);
    place(first, id, "bubble", panel);
    // Closing the child's input comes before waiting for it, and the test expects exit status 0.
    first.close_input();
    ASSERT_EQ(first.wait_exit(), 0);
  }
  std::ifstream file(home.data_dir() / shell::WINDOW_STATE_FILE);
  const auto saved = json::parse(file, nullptr, false);
  EXPECT_EQ(saved.value("main", json()), moved) << saved;
  // Neither panel label may appear in the saved state, even though the bubble was moved.
  for (const char* label : {"bubble", "notch"}) EXPECT_FALSE(saved.contains(label)) << label;

  HeadlessProcess second(HeadlessProcess::on_home(home));
  const auto line = second.next();
  ASSERT_TRUE(testing::is_ready_line(line)) << line.value_or(nullptr) << second.stderr_text();
  int id = 0;
  EXPECT_EQ(geometry_of(second, id, "main"), moved);
  // The bubble reports 0,0,660,104 rather than the 300,10,700,110 it was given, which shows it is
  // placed afresh on each start.
  EXPECT_EQ(geometry_of(second, id, "bubble"), geometry(0, 0, 660, 104));
  second.close_input();
  EXPECT_EQ(second.wait_exit(), 0);
}

}  // namespace
}  // namespace tarnwick
