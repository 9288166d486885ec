// The main window's place and size as a user meets them on a desktop with a real window manager:
// it opens where it was closed, start after start and at either scale; wherever it is put, even
// between two displays set diagonally, a display shows enough of it to take hold of; and what its
// page reads of it is what the window manager shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/desktop_session.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::DesktopSession;
using testing::RootFrame;
using testing::RootMonitor;
using testing::ScreenSize;
using testing::XWindowId;

using Environment = std::vector<std::pair<std::string, std::string>>;

std::string described(const std::optional<RootFrame>& frame) {
  if (!frame) return "nowhere";
  return std::to_string(frame->x) + "," + std::to_string(frame->y) + " " +
         std::to_string(frame->width) + "x" + std::to_string(frame->height);
}

class MainWindowPlace : public DesktopSession {
 protected:
  // A screen the main window fits on wherever the tests put it: a window partly off the screen is
  // pulled onto it by the window manager when it maps it, wherever the program asked for it.
  explicit MainWindowPlace(ScreenSize screen = {1920, 1080}, std::vector<RootMonitor> monitors = {},
                           Environment env = {})
      : DesktopSession(screen, monitors), monitors_(std::move(monitors)), env_(std::move(env)) {}

  // Starts the program for a returning user and opens the main window from the tray, as a user
  // does; the window once the program reads the place the window manager shows it at.
  XWindowId start_and_open() {
    launch_for_a_returning_user(env_);
    if (::testing::Test::HasFatalFailure()) return 0;
    return open_main();
  }

  XWindowId open_main() {
    control("tray.click", {{"item", "open"}});
    const XWindowId main = viewable_window(MAIN);
    if (main == 0) return 0;
    std::optional<RootFrame> outer;
    json read;
    const bool agreed = probe_->wait_until([&] {
      outer = probe_->outer_frame(main);
      read = invoke("window:outer_position");
      return outer && read == json{{"x", outer->x}, {"y", outer->y}};
    });
    EXPECT_TRUE(agreed) << "the window manager shows the main window at " << described(outer)
                        << ", its page reads " << read;
    return main;
  }

  // Ends the program as the user's quit does: its places are saved on the way out.
  void quit() {
    process_->close_input();
    // Only that it ended by itself matters: under the leak checker the desktop libraries' own
    // leftovers make its code 1.
    ASSERT_LT(process_->wait_exit(), 128) << process_->stderr_text();
    process_.reset();
  }

  // Waits for the main window's inside to be at `expected` in root pixels.
  void expect_at(XWindowId main, const RootFrame& expected) {
    std::optional<RootFrame> frame;
    const bool there = probe_->wait_until([&] {
      frame = probe_->frame(main);
      return frame == expected;
    });
    EXPECT_TRUE(there) << "the main window is at " << described(frame) << " instead of "
                       << described(expected);
  }

  // Waits for the window manager to show the main window's outer corner at (x, y).
  RootFrame moved_to(XWindowId main, int x, int y) {
    std::optional<RootFrame> outer;
    const bool there = probe_->wait_until([&] {
      outer = probe_->outer_frame(main);
      return outer && outer->x == x && outer->y == y;
    });
    EXPECT_TRUE(there) << "the main window's frame is at " << described(outer) << " instead of "
                       << x << "," << y;
    return probe_->frame(main).value_or(RootFrame{});
  }

  // Whether the main window's title bar lies on a monitor, with enough of it to take hold of.
  ::testing::AssertionResult title_bar_on_a_monitor(XWindowId main) {
    constexpr int GRIP = 100;
    const auto outer = probe_->outer_frame(main);
    const auto inside = probe_->frame(main);
    if (!outer || !inside) return ::testing::AssertionFailure() << "the window is not framed";
    for (const auto& monitor : monitors_) {
      const int left = std::max(outer->x, monitor.x);
      const int right = std::min(outer->x + outer->width, monitor.x + monitor.width);
      if (outer->y >= monitor.y && inside->y <= monitor.y + monitor.height &&
          right - left >= GRIP) {
        return ::testing::AssertionSuccess();
      }
    }
    return ::testing::AssertionFailure()
           << "no monitor shows the title bar of the window framed at " << described(outer);
  }

  void opens_where_it_was_closed(int x, int y) {
    XWindowId main = start_and_open();
    ASSERT_NE(main, 0u);
    // The user puts it where they want it, and quits.
    invoke("window:set_position", {{"x", x}, {"y", y}});
    const RootFrame placed = moved_to(main, x, y);
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(quit());
    for (int start = 2; start <= 3; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      main = start_and_open();
      ASSERT_NE(main, 0u);
      expect_at(main, placed);
      // Put away with the tray's item and opened again, it comes back to the same place.
      ASSERT_TRUE(probe_->wait_until([&] {
        return control("window.state", {{"label", "main"}}).value("focused", false) == true;
      })) << "the main window never took the keyboard";
      control("tray.click", {{"item", "open"}});
      ASSERT_TRUE(probe_->wait_until([&] { return !probe_->viewable(main); }));
      main = open_main();
      expect_at(main, placed);
      ASSERT_NO_FATAL_FAILURE(quit());
    }
  }

  std::vector<RootMonitor> monitors_;
  Environment env_;
};

TEST_F(MainWindowPlace, TheMainWindowOpensWhereItWasClosedStartAfterStart) {
  opens_where_it_was_closed(300, 240);
}

class MainWindowPlaceAtScaleTwo : public MainWindowPlace {
 protected:
  MainWindowPlaceAtScaleTwo() : MainWindowPlace({3840, 2160}, {}, {{"GDK_SCALE", "2"}}) {}
};

TEST_F(MainWindowPlaceAtScaleTwo, TheMainWindowOpensWhereItWasClosedStartAfterStart) {
  opens_where_it_was_closed(600, 480);
}

// After the page asked for a size below the window's minimum, and wherever the window is, the
// page reads what the window manager shows: the inside and the frame, in pixels and points alike
// at scale 1.
TEST_F(MainWindowPlace, ThePageReadsThePlaceAndSizeTheWindowManagerShows) {
  const XWindowId main = start_and_open();
  ASSERT_NE(main, 0u);
  EXPECT_EQ(invoke("window:set_size", {{"width", 0.25}, {"height", 0.25}}), json(nullptr));
  std::optional<RootFrame> inside;
  ASSERT_TRUE(probe_->wait_until([&] {
    inside = probe_->frame(main);
    return inside && inside->width == 860 && inside->height == 600;
  })) << "the window manager shows "
      << described(inside);
  // Asked again, the window does not change at all: nothing reports its size back.
  EXPECT_EQ(invoke("window:set_size", {{"width", 0.25}, {"height", 0.25}}), json(nullptr));
  const auto outer = probe_->outer_frame(main);
  ASSERT_TRUE(outer);
  const json expected = {
      {"window:inner_size", {{"width", inside->width}, {"height", inside->height}}},
      {"window:outer_size", {{"width", outer->width}, {"height", outer->height}}},
      {"window:inner_position", {{"x", inside->x}, {"y", inside->y}}},
      {"window:outer_position", {{"x", outer->x}, {"y", outer->y}}},
  };
  json read = json::object();
  const bool agreed = probe_->wait_until([&] {
    for (const auto& [operation, shown] : expected.items()) read[operation] = invoke(operation);
    return read == expected;
  });
  EXPECT_TRUE(agreed) << "the page reads " << read.dump() << " where the window manager shows "
                      << expected.dump();
}

// Two 1920 x 1080 monitors set diagonally: the bounding box's other corners hold no monitor.
const std::vector<RootMonitor> DIAGONAL = {
    {.name = "PRIMARY", .x = 0, .y = 0, .width = 1920, .height = 1080, .primary = true},
    {.name = "LOWER-RIGHT", .x = 1920, .y = 1080, .width = 1920, .height = 1080},
};

class DiagonalMonitors : public MainWindowPlace {
 protected:
  DiagonalMonitors() : MainWindowPlace({3840, 2160}, DIAGONAL) {}
};

TEST_F(DiagonalMonitors, AWindowPutBetweenTheMonitorsLandsOnOneAndOpensThereAgain) {
  XWindowId main = start_and_open();
  ASSERT_NE(main, 0u);
  const auto before = probe_->outer_frame(main);
  ASSERT_TRUE(before);
  EXPECT_EQ(invoke("window:set_position", {{"x", 100}, {"y", 1300}}), json(nullptr));
  // Once the window manager has moved it, a monitor shows it and the page reads where it went.
  std::optional<RootFrame> outer;
  json read;
  const bool landed = probe_->wait_until([&] {
    outer = probe_->outer_frame(main);
    read = invoke("window:outer_position");
    return outer && outer != before && read == json{{"x", outer->x}, {"y", outer->y}} &&
           title_bar_on_a_monitor(main);
  });
  ASSERT_TRUE(landed) << "framed at " << described(outer) << ", read " << read << ": "
                      << title_bar_on_a_monitor(main).message();
  const auto placed = probe_->frame(main);
  ASSERT_TRUE(placed);
  ASSERT_NO_FATAL_FAILURE(quit());

  main = start_and_open();
  ASSERT_NE(main, 0u);
  expect_at(main, *placed);
  EXPECT_TRUE(title_bar_on_a_monitor(main));
}

TEST_F(DiagonalMonitors, AWindowSavedBetweenTheMonitorsOpensOnOne) {
  // Left there by a start on other monitors, or by a hand that edited the file.
  std::filesystem::create_directories(home_.data_dir());
  std::ofstream(home_.data_dir() / ".window-state.json")
      << json{{"main", {{"x", 100}, {"y", 1300}, {"width", 1040}, {"height", 720}}}}.dump();
  const XWindowId main = start_and_open();
  ASSERT_NE(main, 0u);
  EXPECT_TRUE(title_bar_on_a_monitor(main));
}

}  // namespace
}  // namespace tarnwick
