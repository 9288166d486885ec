#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/account_service_stub.h"
#include "support/desktop_probe.h"
#include "support/headless_process.h"
#include "support/managed_desktop.h"
#include "support/status_notifier_host.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {

// The real program on a desktop of the test's own (its X server, openbox), driven over its channel
// and, as a user would, through the pointer and the keyboard.
class DesktopSession : public ::testing::Test {
 protected:
  // The window titles the program gives its windows.
  static constexpr const char* MAIN = "TarnWick";
  static constexpr const char* WIZARD = "Welcome to TarnWick";
  static constexpr const char* REVIEW = "TarnWick Review";
  static constexpr const char* BAR = "TarnWick Bubble";
  static constexpr const char* OVERLAY = "TarnWick Notch";
  // The dictation shortcut of a returning user: one the window manager leaves free.
  static constexpr const char* DICTATION_SHORTCUT = "Control+Alt+Shift+F8";

  explicit DesktopSession(ScreenSize screen = {}, const std::vector<RootMonitor>& monitors = {})
      : desktop_(screen, monitors) {}

  void SetUp() override;

  // Starts the program on the session's home; `env` adds to its environment.
  void launch(std::vector<std::pair<std::string, std::string>> env = {});
  HeadlessProcess::Options options(std::vector<std::string> args) const;

  nlohmann::json call(nlohmann::json message);
  // The answer's "ok", failing the test on an error.
  nlohmann::json invoke(const std::string& command, nlohmann::json args = nlohmann::json::object());
  nlohmann::json control(const std::string& verb, nlohmann::json fields = nlohmann::json::object());
  nlohmann::json eval(const std::string& window, const std::string& js);
  // Saves the settings with `patch`'s keys changed, as a page does: built on a fresh read, and read
  // again when a page of the running program saved in between (the bar and the pill save where
  // they are shown).
  void change_settings(const nlohmann::json& patch);
  // Waits for the page of `window` to have loaded and drawn.
  void wait_for_page(const std::string& window);

  // The managed window titled `title` once it is viewable; fails the test when it is not in time.
  XWindowId viewable_window(const std::string& title,
                            std::chrono::milliseconds timeout = DesktopProbe::PATIENCE);
  // Settings of an earlier launch in the session's home, before the program starts.
  void seed_settings(const nlohmann::json& settings);
  // Starts the program for someone who went through the setup wizard before, signed in; `env`
  // adds to its environment.
  void launch_for_a_returning_user(std::vector<std::pair<std::string, std::string>> env = {});

  // Waits for the program's event `name`, with the payload's "state" `state` when one is given.
  bool wait_for_event(std::string_view name, std::string_view state = {});
  // Presses the dictation shortcut and lets go of it once the program tells the dictation state
  // it came to (`state`, or any), as a user's press lasts while the program answers it: on the
  // keyboard (DICTATION_SHORTCUT, which the program holds as a key grab, taking the keyboard from
  // the focused window while the keys are down), or through the channel. False when the program
  // told no state in time.
  bool press_shortcut(bool on_keyboard = false, std::string_view state = {});
  // Speaks `speech` into the microphone from one press of the shortcut to the next, stopping once
  // the recording has heard all of it.
  void dictate(const std::filesystem::path& speech, bool on_keyboard = false);

  ManagedDesktop desktop_;
  std::optional<DesktopProbe> probe_;
  // A panel that shows the tray's item, as most desktops have; a test resets it before the launch
  // for a desktop without one.
  std::optional<StatusNotifierHost> tray_host_;
  AccountServiceStub stub_;
  ScopedHome home_;
  std::optional<HeadlessProcess> process_;
  int id_ = 0;
};

}  // namespace tarnwick::testing
