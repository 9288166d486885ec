#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "shell/gtk/x11_connection.h"
#include "shell/gtk/x11_shortcuts.h"
#include "support/account_service_stub.h"
#include "support/headless_process.h"
#include "support/private_display.h"
#include "support/temp_dir.h"

// Last: Xlib defines macros (None, Bool, Status) that the headers above use as names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace tarnwick {
namespace {

using nlohmann::json;
using testing::HeadlessProcess;

struct DisplayCloser {
  void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Presses (or lets go of) `keys` in order, as the user's keyboard would.
void play_keys(Display* display, std::initializer_list<KeySym> keys, bool press) {
  for (const KeySym key : keys) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), press ? True : False, CurrentTime);
  }
  XSync(display, False);
}

bool is_dictation_state(const json& line) { return line.value("event", "") == "dictation:state"; }
std::string state_of(const json& line) { return line["payload"].value("state", ""); }

// The program on the display, its dictation shortcut pressed on the keyboard by another client.
class X11ShortcutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    display_.emplace();
    ASSERT_EQ(display_->error(), "");
    keyboard_.reset(XOpenDisplay(nullptr));
    ASSERT_TRUE(keyboard_);
    process_.emplace(HeadlessProcess::on_home(home_, {"--stdio", "--api-base", stub_.base_url()}));
    ASSERT_TRUE(testing::is_ready_line(process_->next())) << process_->stderr_text();
  }

  json invoke(const std::string& command, json args = json::object()) {
    return process_->call({{"id", ++id_}, {"invoke", command}, {"args", std::move(args)}});
  }

  // First, so that the program and the keyboard leave it before it ends.
  std::optional<testing::PrivateDisplay> display_;
  testing::AccountServiceStub stub_;
  testing::ScopedHome home_;
  DisplayHandle keyboard_;
  std::optional<HeadlessProcess> process_;
  int id_ = 0;
};

TEST_F(X11ShortcutTest, HoldingTheShortcutOnTheKeyboardTalksUntilItIsLetGo) {
  ASSERT_TRUE(invoke("ensure_anonymous_session", {{"force", false}}).contains("ok"));
  auto settings = invoke("get_settings");
  ASSERT_TRUE(settings.contains("ok")) << settings;
  ASSERT_EQ(settings["ok"]["shortcut"], "Alt+Space");
  // Keys of its own: the other programs on the shared display hold the default shortcut's.
  settings["ok"]["shortcut"] = "Control+Alt+Shift+F8";
  settings["ok"]["dictationMode"] = "pushToTalk";
  ASSERT_TRUE(invoke("save_settings_cmd", {{"settings", settings["ok"]}}).contains("ok"));

  play_keys(keyboard_.get(), {XK_Control_L, XK_Alt_L, XK_Shift_L, XK_F8}, true);
  ASSERT_TRUE(process_->wait_for([](const json& line) {
    return is_dictation_state(line) && state_of(line) == "listening";
  })) << process_->stderr_text();

  play_keys(keyboard_.get(), {XK_F8, XK_Shift_L, XK_Alt_L, XK_Control_L}, false);
  // Let go early the recording is dropped, later it is transcribed: either way it stops.
  EXPECT_TRUE(process_->wait_for([](const json& line) {
    return is_dictation_state(line) && state_of(line) != "listening";
  })) << process_->stderr_text();
}

TEST(X11ShortcutKeyboard, KeysAnotherApplicationHoldsAreRefused) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
  DisplayHandle other(XOpenDisplay(nullptr));
  ASSERT_TRUE(other);
  const Window root = DefaultRootWindow(other.get());
  const int k = XKeysymToKeycode(other.get(), XK_k);
  XGrabKey(other.get(), k, Mod1Mask | ShiftMask, root, False, GrabModeAsync, GrabModeAsync);
  XSync(other.get(), False);

  auto connection = shell::gtk::X11Connection::open();
  ASSERT_TRUE(connection) << connection.error();
  const auto keyboard = shell::gtk::X11ShortcutKeyboard::open(*connection);
  const auto refused =
      keyboard->grab(*shell::parse_accelerator("Alt+Shift+K"), [](shell::ShortcutState) {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "another application holds Alt+Shift+K");
  EXPECT_TRUE(
      keyboard->grab(*shell::parse_accelerator("Alt+Shift+J"), [](shell::ShortcutState) {}));
}

TEST(X11ShortcutKeyboard, AShortcutHoldsItsKeysWithCapsLockOnTooUntilLetGo) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
  auto mine = shell::gtk::X11Connection::open();
  ASSERT_TRUE(mine) << mine.error();
  const auto keyboard = shell::gtk::X11ShortcutKeyboard::open(*mine);
  auto grab = keyboard->grab(*shell::parse_accelerator("Alt+Shift+L"), [](shell::ShortcutState) {});
  ASSERT_TRUE(grab) << grab.error();

  auto other = shell::gtk::X11Connection::open();
  ASSERT_TRUE(other) << other.error();
  // The error of another application's grab of the same keys with `locks` on.
  const auto other_grabs = [&](unsigned locks) {
    auto use = (*other)->use();
    Display* display = use.display();
    XGrabKey(display, XKeysymToKeycode(display, XK_l), Mod1Mask | ShiftMask | locks,
             DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    return use.sync();
  };
  for (const unsigned locks : {0u, static_cast<unsigned>(LockMask)}) {
    SCOPED_TRACE(locks);
    EXPECT_EQ(other_grabs(locks), BadAccess);
  }
  grab->reset();
  for (const unsigned locks : {0u, static_cast<unsigned>(LockMask)}) {
    SCOPED_TRACE(locks);
    EXPECT_EQ(other_grabs(locks), Success);
  }
}

}  // namespace
}  // namespace tarnwick
