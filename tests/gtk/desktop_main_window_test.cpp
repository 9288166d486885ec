// The way back to the main window, as a user takes it on a desktop with a real window manager:
// the tray's item, a later launch of the program, and a desktop that shows no tray item at all.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "support/desktop_session.h"
#include "support/temp_dir.h"
#include "support/wav_files.h"

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::DesktopProbe;
using testing::DesktopSession;
using testing::HeadlessProcess;
using testing::XWindowId;

class DesktopMainWindow : public DesktopSession {
 protected:
  void open_from_the_tray() { control("tray.click", {{"item", "open"}}); }

  // Waits for the program to have heard from the desktop whether its main window has the focus,
  // as it has by the time a user reaches for the tray.
  bool program_knows_main_focused(bool focused) {
    return probe_->wait_until([&] {
      return control("window.state", {{"label", "main"}}).value("focused", !focused) == focused;
    });
  }

  // Waits for the main window to be on screen, in front and holding the keyboard.
  void expect_main_in_front(XWindowId main, const char* how) {
    EXPECT_TRUE(probe_->wait_until([&] {
      return probe_->viewable(main) && probe_->active_window() == main;
    })) << how
        << ": the main window is not the active window\n"
        << process_->stderr_text();
  }
};

// How a user puts the main window out of the way.
struct PutAway {
  const char* name;
  std::function<void(DesktopProbe&, XWindowId main)> act;
  // Holds once the window manager has done it.
  std::function<bool(DesktopProbe&, XWindowId main)> done;
};

TEST_F(DesktopMainWindow, TheTraysOpenItemBringsTheMainWindowBackToTheFrontWithTheKeyboard) {
  XWindowId other = 0;
  const std::vector<PutAway> ways = {
      {"behind another window",
       [&](DesktopProbe& probe, XWindowId main) {
         other = probe.open_window("Other", *probe.frame(main));
         probe.activate(other);
       },
       [&](DesktopProbe& probe, XWindowId main) {
         return probe.active_window() == other && probe.stacked_above(other, main);
       }},
      {"minimised", [](DesktopProbe& probe, XWindowId main) { probe.minimise(main); },
       [](DesktopProbe& probe, XWindowId main) {
         return !probe.viewable(main) && probe.has_state(main, "_NET_WM_STATE_HIDDEN");
       }},
  };
  ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
  open_from_the_tray();
  const XWindowId main = viewable_window(MAIN);
  ASSERT_NE(main, 0u);
  expect_main_in_front(main, "first opened");
  ASSERT_TRUE(program_knows_main_focused(true));
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    way.act(*probe_, main);
    ASSERT_TRUE(probe_->wait_until([&] { return way.done(*probe_, main); }));
    ASSERT_TRUE(program_knows_main_focused(false));
    open_from_the_tray();
    expect_main_in_front(main, way.name);
    ASSERT_TRUE(program_knows_main_focused(true));
    if (other != 0) {
      EXPECT_TRUE(probe_->stacked_above(main, other));
    }
  }
  // In front and focused, the same item puts it away.
  open_from_the_tray();
  EXPECT_TRUE(probe_->wait_until([&] { return !probe_->viewable(main); }));
}

TEST_F(DesktopMainWindow, APageAskingForTheFocusBringsItsWindowToTheFront) {
  ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
  open_from_the_tray();
  const XWindowId main = viewable_window(MAIN);
  ASSERT_NE(main, 0u);
  ASSERT_NO_FATAL_FAILURE(wait_for_page("main"));
  const XWindowId other = probe_->open_window("Other", *probe_->frame(main));
  probe_->activate(other);
  ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == other; }));
  ASSERT_TRUE(program_knows_main_focused(false));
  const auto asked = eval("main", R"(window.__TARNWICK__.invoke("window:set_focus"))");
  ASSERT_TRUE(asked.contains("ok")) << asked;
  expect_main_in_front(main, "asked by its page");
  EXPECT_TRUE(probe_->stacked_above(main, other));
}

// The user, in the main window, dictates with the shortcut's keys, whose key grab takes the
// keyboard from the window while they are down: the dictation is the main window's, not that of
// the application the user was in before.
TEST_F(DesktopMainWindow, ADictationWithTheShortcutsKeysInTheMainWindowIsTheMainWindows) {
  ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
  const XWindowId other = probe_->open_window("Other", {100, 400, 600, 300});
  probe_->activate(other);
  ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == other; }));
  open_from_the_tray();
  const XWindowId main = viewable_window(MAIN);
  ASSERT_NE(main, 0u);
  expect_main_in_front(main, "opened from the tray");
  ASSERT_TRUE(program_knows_main_focused(true));
  // Pasted into the other application, the text would take the keyboard there.
  change_settings({{"autoPaste", true}});

  testing::TempDir sounds;
  ASSERT_NO_FATAL_FAILURE(dictate(testing::make_speech_wav(sounds.path()), /*on_keyboard=*/true));
  ASSERT_TRUE(wait_for_event("dictation:state", "idle")) << testing::read_file(home_.log_file());

  const std::string log = testing::read_file(home_.log_file());
  EXPECT_NE(log.find("dictation sink=InApp (TarnWick main window is focused)"), std::string::npos)
      << log;
  EXPECT_EQ(probe_->active_window(), main);
  EXPECT_EQ(control("window.state", {{"label", "main"}}).value("focused", false), true);
}

TEST_F(DesktopMainWindow, ALaterLaunchWithNoWindowOpenShowsTheMainWindow) {
  ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
  // The recording overlay is on screen all along; it is not a window the user opened.
  ASSERT_NE(viewable_window(OVERLAY), 0u);
  EXPECT_FALSE(probe_->window_titled(MAIN) && probe_->viewable(*probe_->window_titled(MAIN)));
  HeadlessProcess later(options({}));
  EXPECT_EQ(later.wait_exit(), 0) << later.stderr_text();
  const XWindowId main = viewable_window(MAIN);
  ASSERT_NE(main, 0u);
  expect_main_in_front(main, "after the later launch");
}

TEST_F(DesktopMainWindow, OnADesktopThatShowsNoTrayItemTheMainWindowIsShownAtStart) {
  tray_host_.reset();
  ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
  EXPECT_NE(viewable_window(MAIN), 0u);
}

// A new user on a desktop that shows no tray item meets the setup wizard alone: the signed-out
// main window beside it would greet them a second time, as a returning user. The wizard closed
// before its end leaves the main window as the way in.
TEST_F(DesktopMainWindow, OnAFirstStartWithNoTrayItemTheWizardAloneGreets) {
  tray_host_.reset();
  ASSERT_NO_FATAL_FAILURE(launch());
  const XWindowId wizard = viewable_window(WIZARD);
  ASSERT_NE(wizard, 0u);
  ASSERT_NO_FATAL_FAILURE(wait_for_page("onboarding"));
  // What the program does about the missing item follows this line on the same thread.
  ASSERT_TRUE(probe_->wait_until([&] {
    return testing::read_file(home_.log_file()).find("no tray on this desktop") !=
           std::string::npos;
  })) << testing::read_file(home_.log_file());
  EXPECT_EQ(control("window.state", {{"label", "main"}}).value("visible", true), false);
  const auto main = probe_->window_titled(MAIN);
  EXPECT_FALSE(main && probe_->viewable(*main));

  probe_->close(wizard);
  EXPECT_NE(viewable_window(MAIN), 0u);
}

TEST_F(DesktopMainWindow, WithATrayItemOnScreenTheMainWindowWaitsToBeOpened) {
  ASSERT_NO_FATAL_FAILURE(launch_for_a_returning_user());
  // By the time the overlay shows, the tray's item has long found the panel or given up.
  ASSERT_NE(viewable_window(OVERLAY), 0u);
  ASSERT_TRUE(probe_->wait_until([&] { return !tray_host_->items().empty(); }));
  const auto main = probe_->window_titled(MAIN);
  EXPECT_FALSE(main && probe_->viewable(*main));
}

TEST_F(DesktopMainWindow, AfterAVersionChangeTheReleaseNotesAreOnScreen) {
  seed_settings({{"onboardingCompleted", true}, {"lastSeenVersion", "0.5.4"}});
  ASSERT_NO_FATAL_FAILURE(launch());
  // Made at run time after the deferred start-up, which a loaded machine stretches.
  const XWindowId notes = viewable_window("What's New in TarnWick", std::chrono::seconds(30));
  ASSERT_NE(notes, 0u);
  ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == notes; }))
      << "the release notes never took the focus\n"
      << process_->stderr_text();
  // Asked for again from behind another window, they come to the front.
  const XWindowId other = probe_->open_window("Other", *probe_->frame(notes));
  probe_->activate(other);
  ASSERT_TRUE(probe_->wait_until([&] { return probe_->active_window() == other; }))
      << "the other window never took the focus";
  invoke("open_whats_new_window");
  EXPECT_TRUE(probe_->wait_until([&] {
    return probe_->active_window() == notes && probe_->stacked_above(notes, other);
  })) << process_->stderr_text();
}

}  // namespace
}  // namespace tarnwick
