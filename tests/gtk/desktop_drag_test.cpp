// The floating pill and the dictation bar moved by the user's pointer, as on a desktop with a real
// window manager: each ends where the drag took it, its place is saved, and it comes back there.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "support/desktop_session.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::DesktopSession;
using testing::RootFrame;
using testing::XWindowId;

// How far the pointer drags; the screen (1280 x 800) leaves room for it from where both start.
constexpr int DX = -200;
constexpr int DY = -150;

// A point of the page's window, in CSS pixels (points; the desktop runs at scale 1).
struct PagePoint {
  int x = 0;
  int y = 0;
};

// The middle of the pill's level meter: part of the pill's drag region, no button.
constexpr const char* PILL_GRIP = R"((() => {
  const meter = document.querySelector(".notch-float[data-expanded] .notch-wave")?.getBoundingClientRect();
  return meter && meter.width > 0 ? { x: meter.x + meter.width / 2, y: meter.y + meter.height / 2 } : null;
})())";

// Points of the bar's pill outside its buttons (the listening bar's chip is its pause button),
// each with how far a drag from it takes the bar: from the default place near the bottom of the
// screen, each from where the one before left it, all on the screen.
struct BarGrip {
  const char* where;
  const char* js;
  PagePoint by;
};
constexpr BarGrip BAR_GRIPS[] = {
    {"its far end",
     R"((() => {
      const pill = document.querySelector(".bubble-drag-region")?.getBoundingClientRect();
      return pill && pill.width > 0 ? { x: pill.right - pill.height / 2, y: pill.y + pill.height / 2 } : null;
    })())",
     {300, -200}},
    {"its text",
     R"((() => {
      const text = document.querySelector(".bubble-drag-region .live-transcript-text")?.getBoundingClientRect();
      return text && text.width > 0 ? { x: text.x + text.width / 2, y: text.y + text.height / 2 } : null;
    })())",
     {-200, -150}},
    {"the gap between its chip and its text",
     R"((() => {
      const pill = document.querySelector(".bubble-drag-region");
      const chip = pill?.firstElementChild?.getBoundingClientRect();
      const strip = pill?.lastElementChild?.getBoundingClientRect();
      if (!chip || !strip || chip.width === 0) return null;
      return { x: (chip.right + strip.left) / 2, y: chip.y + chip.height / 2 };
    })())",
     {100, 250}},
};

class DesktopDrag : public DesktopSession {
 protected:
  json settings_file() {
    std::ifstream file(home_.data_dir() / "settings.json");
    return json::parse(file, nullptr, false);
  }

  json saved(const char* key) {
    const json file = settings_file();
    if (!file.is_object() || !file.contains("appSettings")) return nullptr;
    return file["appSettings"].value(key, json());
  }

  // A returning user who has the dictation bar shown while dictating.
  void launch_with_the_bar() {
    ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
    change_settings({{"showDictationBar", true}});
  }

  // Invokes `command` and waits until the dictation reaches `state`.
  bool call_and_wait_for_state(const std::string& command, const std::string& state) {
    const auto reached = [&](const json& line) {
      return line.value("event", "") == "dictation:state" && line["payload"]["state"] == state;
    };
    const std::size_t before = process_->seen().size();
    invoke(command);
    // The event may come before the call's answer, which reads the lines up to it.
    const auto& seen = process_->seen();
    return std::any_of(seen.begin() + static_cast<std::ptrdiff_t>(before), seen.end(), reached) ||
           process_->wait_for(reached);
  }

  // Waits until the pages of the pill and the bar listen to the dictation: they learn of it only
  // from its events.
  void wait_for_the_panels_pages() {
    for (const auto& [window, mounted] :
         {std::pair{"notch", "notch-window"}, {"bubble", "bubble-window"}}) {
      const std::string js = std::string("document.body.classList.contains(\"") + mounted + "\")";
      ASSERT_TRUE(probe_->wait_until([&] { return eval(window, js).value("ok", json()) == true; },
                                     std::chrono::seconds(60)))
          << "the page of " << window << " never started\n"
          << process_->stderr_text();
    }
  }

  // Starts a dictation of some speech and waits until it listens.
  void start_dictating() {
    ASSERT_NO_FATAL_FAILURE(wait_for_the_panels_pages());
    control("microphone.feed", {{"wav", testing::make_speech_wav(speech_.path()).string()}});
    ASSERT_TRUE(call_and_wait_for_state("start_dictation", "listening")) << process_->stderr_text();
  }

  // Where `grip` (an expression of the page of `window`) lies once the page has drawn it and it
  // stays put (the pill unfolds with a motion).
  PagePoint grip_of(const std::string& window, const char* grip) {
    json point;
    const bool drawn = probe_->wait_until([&] {
      json before = std::exchange(point, eval(window, grip).value("ok", json()));
      return point.is_object() && point == before;
    });
    EXPECT_TRUE(drawn) << "the page of " << window << " drew nothing to drag by";
    if (!drawn) return {};
    return {static_cast<int>(point["x"].get<double>()), static_cast<int>(point["y"].get<double>())};
  }

  // Drags `window` by `by`, pressing at the page's `grip`; the frame it should end at.
  RootFrame drag_by_pointer(XWindowId window, const std::string& label, const char* grip,
                            PagePoint by = {DX, DY}) {
    const auto start = probe_->frame(window);
    EXPECT_TRUE(start);
    if (!start) return {};
    const PagePoint at = grip_of(label, grip);
    const int x = start->x + at.x;
    const int y = start->y + at.y;
    EXPECT_TRUE(probe_->drag(window, x, y, x + by.x, y + by.y))
        << "the window manager never moved " << label << " pressed at " << at.x << "," << at.y;
    return {start->x + by.x, start->y + by.y, start->width, start->height};
  }

  ::testing::AssertionResult ends_at(XWindowId window, RootFrame expected) {
    if (probe_->wait_until([&] { return probe_->frame(window) == expected; })) {
      return ::testing::AssertionSuccess();
    }
    const auto frame = probe_->frame(window).value_or(RootFrame{});
    return ::testing::AssertionFailure() << "the window is at " << frame.x << "," << frame.y
                                         << " instead of " << expected.x << "," << expected.y;
  }

  // Whether the program's state of the bar says it is shown exactly when the X server shows it.
  ::testing::AssertionResult state_as_shown(XWindowId bar) {
    const bool shown = probe_->viewable(bar);
    const json state = control("window.state", {{"label", "bubble"}});
    if (state.value("visible", !shown) == shown) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the X server " << (shown ? "shows" : "hides")
                                         << " the bar, its state says " << state["visible"];
  }

  testing::TempDir speech_;
};

TEST_F(DesktopDrag, TheDraggedPillStaysWhereItWasDroppedAndComesBackThereAfterARestart) {
  ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
  // A dictation unfolds the pill, which then takes the pointer.
  ASSERT_NO_FATAL_FAILURE(start_dictating());
  const XWindowId pill = viewable_window(OVERLAY);
  ASSERT_NE(pill, 0u);

  // Unfolded, it stops letting the pointer through to what lies below (the page asks for that).
  ASSERT_TRUE(probe_->wait_until([&] {
    return control("window.state", {{"label", "notch"}})["click_through"] == false;
  }));
  const RootFrame dropped = drag_by_pointer(pill, "notch", PILL_GRIP);
  EXPECT_TRUE(ends_at(pill, dropped));
  // Offsets count from the work area's corner, which is the screen's here.
  const json offset = {{"x", dropped.x}, {"y", dropped.y}};
  EXPECT_TRUE(probe_->wait_until([&] {
    const json positions = saved("floatingOverlayPositions");
    return positions.is_object() && positions.size() == 1 && positions.begin().value() == offset;
  })) << saved("floatingOverlayPositions");

  // Quits as a user would, between dictations.
  ASSERT_TRUE(call_and_wait_for_state("stop_dictation", "idle")) << process_->stderr_text();
  process_->close_input();
  // Only its end matters: under the leak checker the desktop libraries' own leftovers make it 1.
  process_->wait_exit();
  ASSERT_NO_FATAL_FAILURE(launch());
  const XWindowId shown_again = viewable_window(OVERLAY);
  ASSERT_NE(shown_again, 0u);
  EXPECT_TRUE(ends_at(shown_again, dropped));
}

// One drag after another: the window manager takes the pointer from the program at each, and the
// bar must still hear the next press.
TEST_F(DesktopDrag,
       TheBarDraggedFromAnyPointOfItsPillIsSavedWhereItWasDroppedAndShowsThereNextTime) {
  ASSERT_NO_FATAL_FAILURE(launch_with_the_bar());
  ASSERT_NO_FATAL_FAILURE(start_dictating());
  const XWindowId bar = viewable_window(BAR);
  ASSERT_NE(bar, 0u);
  EXPECT_TRUE(state_as_shown(bar));

  RootFrame dropped;
  for (const auto& grip : BAR_GRIPS) {
    SCOPED_TRACE(grip.where);
    dropped = drag_by_pointer(bar, "bubble", grip.js, grip.by);
    EXPECT_TRUE(ends_at(bar, dropped));
    EXPECT_TRUE(probe_->wait_until([&] {
      return saved("companionX") == dropped.x && saved("companionY") == dropped.y;
    })) << saved("companionX")
        << "," << saved("companionY");
    EXPECT_TRUE(state_as_shown(bar));
  }

  ASSERT_TRUE(call_and_wait_for_state("stop_dictation", "idle")) << process_->stderr_text();
  ASSERT_TRUE(probe_->wait_until([&] { return !probe_->viewable(bar); }))
      << "the bar stayed after the dictation";
  EXPECT_TRUE(state_as_shown(bar));
  ASSERT_NO_FATAL_FAILURE(start_dictating());
  ASSERT_EQ(viewable_window(BAR), bar);
  EXPECT_TRUE(ends_at(bar, dropped));
  EXPECT_TRUE(state_as_shown(bar));
}

}  // namespace
}  // namespace tarnwick
