// The panels at scale 2 and on a desktop of two monitors, as a user meets them: where they appear,
// that showing them again leaves them where they were, and that the bar's page fits its window.

#include <gtest/gtest.h>

#include "support/desktop_session.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::DesktopSession;
using testing::RootFrame;
using testing::RootMonitor;
using testing::XWindowId;

// What a page sees of its document and of its window's inside, in CSS pixels.
constexpr const char* PAGE_EXTENT = R"(({
  width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight,
  innerWidth, innerHeight }))";

class PanelsOnTheDesktop : public DesktopSession {
 protected:
  using DesktopSession::DesktopSession;

  // A returning user who wants the companion bar during dictations.
  void launch_with_the_bar(std::vector<std::pair<std::string, std::string>> env = {},
                           json settings = json::object()) {
    settings["onboardingCompleted"] = true;
    seed_settings(settings);
    ASSERT_NO_FATAL_FAILURE(launch(std::move(env)));
    invoke("ensure_anonymous_session", {{"force", false}});
    // Turned on in the settings, as the user would.
    change_settings({{"showDictationBar", true}});
  }

  json settings() { return invoke("get_settings"); }

  // Saving the settings during a dictation shows the bar again, as turning it on would.
  void show_bar() { change_settings(json::object()); }

  // Waits for `window` to be on screen at `expected`; fails when it is not in time.
  void expect_place(XWindowId window, const RootFrame& expected) {
    std::optional<RootFrame> frame;
    const bool there = probe_->wait_until([&] {
      frame = probe_->frame(window);
      return probe_->viewable(window) && frame == expected;
    });
    EXPECT_TRUE(there) << "at " << (frame ? frame->x : -1) << "," << (frame ? frame->y : -1) << " "
                       << (frame ? frame->width : -1) << "x" << (frame ? frame->height : -1)
                       << (probe_->viewable(window) ? "" : ", not viewable") << "\n"
                       << process_->stderr_text();
  }

  // Waits until the microphone has played its speech through: loud levels, then silence.
  void wait_for_the_speech_to_end() {
    bool heard = false;
    const auto spoken = [&heard](const json& line) {
      if (line.value("event", "") != "audio-level" || !line["payload"].is_number()) return false;
      const double level = line["payload"].get<double>();
      heard = heard || level > 0.05;
      return heard && level == 0;
    };
    for (const auto& line : process_->seen()) {
      if (spoken(line)) return;
    }
    ASSERT_TRUE(process_->wait_for(spoken, std::chrono::seconds(30))) << "heard speech: " << heard;
  }

  void wait_hidden(XWindowId window) {
    EXPECT_TRUE(probe_->wait_until([&] { return !probe_->viewable(window); }));
  }
};

class ScaleTwo : public PanelsOnTheDesktop {
 protected:
  ScaleTwo() : PanelsOnTheDesktop({3840, 2160}) {}
};

TEST_F(ScaleTwo, ShownAgainAndAgainTheBarAndThePillStayWhereTheyWere) {
  ASSERT_NO_FATAL_FAILURE(launch_with_the_bar({{"GDK_SCALE", "2"}}));

  // The pill's page saves where a drag left it, 466 x 104 pixels at (x, 1500), as an offset in
  // points. A move before the page has its placement is not saved (the user would drag again).
  const XWindowId pill = viewable_window(OVERLAY);
  ASSERT_NE(pill, 0u);
  ASSERT_NO_FATAL_FAILURE(wait_for_page("notch"));
  json offset;
  int x = 0;
  for (int attempt = 0; attempt < 5 && offset.is_null(); ++attempt) {
    x = 1000 + 2 * attempt;
    const auto moved = eval("notch", "window.__TARNWICK__.invoke(\"window:set_position\", { x: " +
                                         std::to_string(x) + ", y: 1500 })");
    ASSERT_TRUE(moved.contains("ok")) << moved;
    const json wanted = {{"x", x / 2.0}, {"y", 750.0}};
    if (probe_->wait_until(
            [&] {
              const auto saved = settings()["floatingOverlayPositions"];
              return saved.is_object() && saved.size() == 1 && saved.begin().value() == wanted;
            },
            std::chrono::seconds(3))) {
      offset = wanted;
    }
  }
  ASSERT_FALSE(offset.is_null()) << settings()["floatingOverlayPositions"];
  const RootFrame pill_frame{x, 1500, 466, 104};
  expect_place(pill, pill_frame);

  // The bar: 660 x 104 points, centred, its top 204 points above the bottom of the display.
  invoke("start_dictation");
  const XWindowId bar = viewable_window(BAR);
  ASSERT_NE(bar, 0u);
  const RootFrame bar_frame{(3840 - 1320) / 2, 2160 - 408, 1320, 208};
  expect_place(bar, bar_frame);
  // Its page reports the place it was shown at, in the pixels it is restored in.
  ASSERT_TRUE(probe_->wait_until([&] {
    const auto now = settings();
    return now["companionX"] == bar_frame.x && now["companionY"] == bar_frame.y;
  })) << settings();

  for (int cycle = 1; cycle <= 5; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    invoke("hide_companion_cmd");
    ASSERT_TRUE(call({{"invoke", "window:hide"}, {"args", json::object()}, {"window", "notch"}})
                    .contains("ok"));
    wait_hidden(bar);
    wait_hidden(pill);
    show_bar();
    invoke("refresh_notch_overlay");
    expect_place(bar, bar_frame);
    expect_place(pill, pill_frame);
  }
  EXPECT_EQ(settings()["floatingOverlayPositions"].begin().value(), offset);

  // The bar's page is laid out for the window it is in, and all of it fits.
  const auto frame = probe_->frame(bar);
  ASSERT_TRUE(frame);
  const auto extent = eval("bubble", PAGE_EXTENT)["ok"];
  EXPECT_EQ(extent["innerWidth"], frame->width / 2) << extent;
  EXPECT_EQ(extent["innerHeight"], frame->height / 2) << extent;
  EXPECT_LE(extent["width"], extent["innerWidth"]) << extent;
  EXPECT_LE(extent["height"], extent["innerHeight"]) << extent;
}

// A wide monitor left of the primary one, both at the top of the X screen.
const std::vector<RootMonitor> LEFT_OF_PRIMARY = {
    {.name = "PRIMARY", .x = 1920, .y = 0, .width = 1280, .height = 800, .primary = true},
    {.name = "LEFT", .x = 0, .y = 0, .width = 1920, .height = 1080},
};

class SecondMonitorLeft : public PanelsOnTheDesktop {
 protected:
  SecondMonitorLeft() : PanelsOnTheDesktop({3200, 1080}, LEFT_OF_PRIMARY) {}
};

TEST_F(SecondMonitorLeft, ThePanelsLandOnThePrimaryMonitorWhereTheirPlacesAre) {
  testing::TempDir sounds;
  ASSERT_NO_FATAL_FAILURE(launch_with_the_bar({}, {{"autoPaste", false}}));
  const auto screens = control("screens.get");
  ASSERT_EQ(screens.size(), 2u) << screens;

  // The pill: centred on the bottom of the primary monitor's work area.
  const XWindowId pill = viewable_window(OVERLAY);
  ASSERT_NE(pill, 0u);
  expect_place(pill, {1920 + (1280 - 233) / 2, 800 - 52, 233, 52});

  // The bar: centred on the primary monitor, its top 204 above the monitor's bottom.
  control("microphone.feed", {{"wav", testing::make_speech_wav(sounds.path()).string()}});
  invoke("start_dictation");
  const XWindowId bar = viewable_window(BAR);
  ASSERT_NE(bar, 0u);
  expect_place(bar, {1920 + (1280 - 660) / 2, 800 - 204, 660, 104});

  // The review panel: centred near the top of the primary monitor.
  ASSERT_NO_FATAL_FAILURE(wait_for_the_speech_to_end());
  invoke("stop_dictation");
  const XWindowId review = viewable_window(REVIEW, std::chrono::seconds(30));
  ASSERT_NE(review, 0u);
  expect_place(review, {1920 + (1280 - 480) / 2, 56, 480, 220});
}

}  // namespace
}  // namespace tarnwick
