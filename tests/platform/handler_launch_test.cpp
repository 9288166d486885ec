// Opening through the desktop's handlers: what they answer is what the caller hears. The handlers
// here are small scripts standing in for xdg-open and the desktops' settings programs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/opener_xdg.h"
#include "platform/privacy_settings_desktop.h"
#include "support/temp_dir.h"

namespace tarnwick::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// dir_ is declared before programs_ and calls_, so their initializers can use the temporary
// directory.
class HandlerTest : public ::testing::Test {
 protected:
  // A program `name` in the programs folder that notes its name and arguments, then runs `then`.
  fs::path program(const std::string& name, const std::string& then = "exit 0") {
    const auto file = programs_ / name;
    // The script appends its base name to the calls file, followed by its arguments (with a space)
    // only if there are any, and then runs `then`.
    std::ofstream(file) << "#!/bin/sh\necho \"$(basename \"$0\")${*:+ $*}\" >> '" << calls_.string()
                        << "'\n"
                        << then << "\n";
    // Without execute permission the handlers could not run the script.
    fs::permissions(file, fs::perms::owner_all);
    return file;
  }
  // Every call the programs noted, one a line.
  std::string calls() const {
    // A missing calls file reads as an empty string.
    std::ifstream in(calls_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  testing::TempDir dir_;
  fs::path programs_ = [this] {
    fs::create_directory(dir_ / "bin");
    return dir_ / "bin";
  }();
  fs::path calls_ = dir_ / "calls";
};

TEST_F(HandlerTest, TheOpenerAnswersWhatXdgOpenAnswers) {
  const struct {
    const char* then;
    std::expected<void, std::string> answer;
  } cases[] = {
      {"exit 0", {}},
      {"exit 2", std::unexpected(std::string("xdg-open failed: the file does not exist"))},
      {"exit 3",
       std::unexpected(std::string("xdg-open failed: no program to open it with is installed"))},
      {"exit 4", std::unexpected(std::string("xdg-open failed: the program that opens it failed"))},
      {"exit 9", std::unexpected(std::string("xdg-open failed with status 9"))},
      {"kill -KILL $$", std::unexpected(std::string("xdg-open was stopped by signal 9"))},
  };
  // Each case rewrites the same xdg-open script with a new ending.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.then);
    XdgOpener opener(program("xdg-open", c.then).string());
    EXPECT_EQ(opener.open("mailto:ann@example.com"), c.answer);
  }
  // Every case runs the script once, failures included, so six identical lines are expected.
  std::string every_call;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    every_call += "xdg-open mailto:ann@example.com\n";
  EXPECT_EQ(calls(), every_call);
}

TEST_F(HandlerTest, AHandlerStillRunningHasTakenTheRequest) {
  // A browser started in the foreground by xdg-open runs until it is closed.
  XdgOpener opener(program("xdg-open", "exec sleep 2").string(), 100ms);
  // The handler is still sleeping when the 100 ms wait ends, and that counts as success.
  EXPECT_EQ(opener.open("https://tarnwick.app/"), (std::expected<void, std::string>()));
}

TEST_F(HandlerTest, AMissingOpenerIsAFailure) {
  // No script is written, so starting fails with the system's error text.
  XdgOpener opener((programs_ / "xdg-open").string());
  EXPECT_EQ(opener.open("https://tarnwick.app/"),
            std::unexpected(std::string("could not start xdg-open: No such file or directory")));
}

TEST_F(HandlerTest, TheDesktopsOwnSettingsProgramComesFirst) {
  // Every desktop's program is present, so the desktop string alone decides which one runs.
  for (const auto* name : {"gnome-control-center", "systemsettings", "cinnamon-settings",
                           "mate-volume-control", "pavucontrol", "xfce4-keyboard-settings"}) {
    program(name);
  }
  const struct {
    const char* desktop;
    PrivacyPane pane;
    const char* call;
  } cases[] = {
      {"ubuntu:GNOME", PrivacyPane::Microphone, "gnome-control-center sound"},
      {"ubuntu:GNOME", PrivacyPane::Accessibility, "gnome-control-center keyboard"},
      {"KDE", PrivacyPane::Microphone, "systemsettings kcm_pulseaudio"},
      {"kde", PrivacyPane::Accessibility, "systemsettings kcm_keyboard"},
      {"X-Cinnamon", PrivacyPane::Microphone, "cinnamon-settings sound"},
      {"MATE", PrivacyPane::Microphone, "mate-volume-control --page=input"},
      {"XFCE", PrivacyPane::Microphone, "pavucontrol --tab=4"},
      {"XFCE", PrivacyPane::Accessibility, "xfce4-keyboard-settings"},
      {"", PrivacyPane::Microphone, "pavucontrol --tab=4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.desktop) + " " + std::string(privacy_pane_name(c.pane)));
    // Cleared so each case sees only its own call.
    fs::remove(calls_);
    // The search path starts with a folder that does not exist, which must be passed over.
    DesktopPrivacySettings settings(c.desktop, "/nonexistent:" + programs_.string());
    EXPECT_EQ(settings.open(c.pane), (std::expected<void, std::string>()));
    EXPECT_EQ(calls(), std::string(c.call) + "\n");
  }
}

TEST_F(HandlerTest, ADesktopWithoutSuchSettingsSaysSo) {
  // Present but not runnable, and another desktop's program: neither is taken.
  std::ofstream(programs_ / "pavucontrol") << "#!/bin/sh\n";
  program("systemsettings");
  DesktopPrivacySettings settings("GNOME", programs_.string());
  EXPECT_EQ(settings.open(PrivacyPane::Microphone),
            std::unexpected(std::string("This desktop has no microphone settings to open")));
  EXPECT_EQ(settings.open(PrivacyPane::Accessibility),
            std::unexpected(std::string("This desktop has no input settings to open")));
  // Neither program ran.
  EXPECT_EQ(calls(), "");
}

TEST_F(HandlerTest, ASettingsProgramThatFailsIsAFailure) {
  program("gnome-control-center", "exit 1");
  DesktopPrivacySettings settings("GNOME", programs_.string());
  EXPECT_EQ(settings.open(PrivacyPane::Microphone),
            std::unexpected(std::string("gnome-control-center failed with status 1")));
}

}  // namespace
}  // namespace tarnwick::platform
