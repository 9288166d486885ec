#include "shell/gtk/x11_paste.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>

#include "shell/gtk/x11_connection.h"
#include "shell/gtk/x11_focus.h"
#include "shell/gtk/x11_focus_history.h"
#include "shell/gtk/x11_windows.h"
#include "support/private_display.h"
#include "support/test_app.h"
#include "text/focus.h"
#include "text/paste.h"

// Last: Xlib defines macros (None, Bool, Status) that the headers above use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace tarnwick::shell::gtk {
namespace {

struct DisplayCloser {
  void operator()(Display* display) const noexcept { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

constexpr const char* OTHER_CLASS = "TarnwickOther";

// Gives `window` the keyboard and makes it the active window, as a window manager would.
void activate(Display* display, Window window) {
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  XChangeProperty(display, DefaultRootWindow(display),
                  XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&window), 1);
}

// A window of the process `owner` on the display, set as the active window as a window manager
// would unless it is only `Mapped`.
class ActiveWindow {
 public:
  enum class Shown { Active, Mapped };
  ActiveWindow(pid_t owner, const char* class_name, Shown shown = Shown::Active)
      : display_(XOpenDisplay(nullptr)) {
    Display* display = display_.get();
    const Window root = DefaultRootWindow(display);
    window_ = XCreateSimpleWindow(display, root, 0, 0, 64, 64, 0, 0, 0);
    const auto pid = static_cast<unsigned long>(owner);
    XChangeProperty(display, window_, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    XClassHint hint{const_cast<char*>("tarnwick-test"), const_cast<char*>(class_name)};
    XSetClassHint(display, window_, &hint);
    XSelectInput(display, window_, KeyPressMask | KeyReleaseMask);
    XMapWindow(display, window_);
    if (shown == Shown::Active) {
      XChangeProperty(display, root, XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW,
                      32, PropModeReplace, reinterpret_cast<const unsigned char*>(&window_), 1);
    }
    XSync(display, False);
  }
  ActiveWindow(const ActiveWindow&) = delete;
  ActiveWindow& operator=(const ActiveWindow&) = delete;
  ~ActiveWindow() {
    Display* display = display_.get();
    XDeleteProperty(display, DefaultRootWindow(display),
                    XInternAtom(display, "_NET_ACTIVE_WINDOW", False));
    XDestroyWindow(display, window_);
    XSync(display, False);
  }

  Display* display() const { return display_.get(); }
  Window window() const { return window_; }

  // Waits for a key event of the window that `match` accepts.
  bool wait_for_key(const std::function<bool(const XKeyEvent&)>& match) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Display* display = display_.get();
    for (;;) {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if ((event.type == KeyPress || event.type == KeyRelease) && match(event.xkey)) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fd{ConnectionNumber(display), POLLIN, 0};
      ::poll(&fd, 1, static_cast<int>(left.count()));
    }
  }

 private:
  DisplayHandle display_;
  Window window_ = None;
};

// The app with the X11 desktop's focus and paste in place of the stand-ins.
class X11PasteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    display_.emplace();
    ASSERT_EQ(display_->error(), "");
    auto connection = X11Connection::open();
    ASSERT_TRUE(connection) << connection.error();
    auto keys = X11KeyEvents::open(*connection);
    ASSERT_TRUE(keys) << keys.error();
    auto windows = std::make_shared<X11Windows>(*connection);
    auto watched = X11Connection::open();
    ASSERT_TRUE(watched) << watched.error();
    auto history = X11FocusHistory::open(*watched, windows);
    ASSERT_TRUE(history) << history.error();
    history_ = *history;
    auto& platform = app_.app().platform();
    platform.applications = std::make_shared<X11Applications>(windows);
    platform.accessibility = std::make_shared<X11Accessibility>(windows, history_);
    platform.key_events = *keys;
    // Another running process: this test's parent.
    other_.emplace(::getppid(), OTHER_CLASS);
  }

  // Until the focus history, which hears of changes on a thread of its own, has the other
  // application's window, or a deadline passes.
  bool history_has_other() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (history_->last_window_of_other_application() != other_->window()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      ::poll(nullptr, 0, 5);
    }
    return true;
  }

  // First, so that the app's connections to it close before it ends.
  std::optional<testing::PrivateDisplay> display_;
  testing::TestApp app_;
  std::shared_ptr<X11FocusHistory> history_;
  std::optional<ActiveWindow> other_;
};

TEST_F(X11PasteTest, TheActiveWindowsProcessAndClassAreWhereTheTextGoes) {
  const auto sink = text::focus::DictationSink::capture(app_.app());
  const auto* target = sink.external_target();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->pid, ::getppid());
  EXPECT_EQ(target->bundle_id, OTHER_CLASS);
}

TEST_F(X11PasteTest, AWindowOfThisProcessInFrontLeavesTheTargetWithTheApplicationBefore) {
  ASSERT_TRUE(history_has_other());
  const ActiveWindow own(::getpid(), "Tarnwick");

  const auto sink = text::focus::DictationSink::capture(app_.app());

  const auto* target = sink.external_target();
  ASSERT_TRUE(target);
  EXPECT_EQ(target->pid, ::getppid());
  EXPECT_EQ(target->bundle_id, OTHER_CLASS);
  EXPECT_TRUE(target->element);
}

// The user clicks from the application into one of this process's windows so soon that the
// active window, read afterwards, never names the application.
TEST_F(X11PasteTest, AnApplicationThatHadTheKeyboardForAMomentBeforeOurWindowIsTheOneBefore) {
  ASSERT_TRUE(history_has_other());
  const ActiveWindow editor(::getppid(), "TarnwickEditor", ActiveWindow::Shown::Mapped);
  const ActiveWindow own(::getpid(), "Tarnwick", ActiveWindow::Shown::Mapped);
  // The editor's window has been on the desktop for a while, as one the user works in.
  ASSERT_EQ(history_->last_window_of_other_application(), other_->window());

  // In one go: the server makes both changes before anyone can read the first.
  Display* display = editor.display();
  activate(display, editor.window());
  activate(display, own.window());
  XSync(display, False);

  EXPECT_EQ(history_->last_window_of_other_application(), editor.window());
  const auto sink = text::focus::DictationSink::capture(app_.app());
  ASSERT_TRUE(sink.external_target());
  EXPECT_EQ(sink.external_target()->pid, ::getppid());
}

TEST_F(X11PasteTest, OnceTheOtherApplicationsWindowIsGoneTheTextStaysInTheApp) {
  ASSERT_TRUE(history_has_other());
  other_.reset();
  const ActiveWindow own(::getpid(), "Tarnwick");

  const auto sink = text::focus::DictationSink::capture(app_.app());

  ASSERT_TRUE(sink.in_app_window());
  EXPECT_EQ(sink.in_app_window()->window_label, std::nullopt);
}

TEST_F(X11PasteTest, ThePasteReachesTheCapturedWindowAsControlV) {
  const auto sink = text::focus::DictationSink::capture(app_.app());
  const auto pasted = text::paste::paste_final_text(app_.app(), "dictated", true, sink);
  ASSERT_TRUE(pasted) << pasted.error().display();

  Display* display = other_->display();
  const unsigned v = XKeysymToKeycode(display, XK_v);
  EXPECT_TRUE(other_->wait_for_key([&](const XKeyEvent& key) {
    return key.type == KeyPress && key.keycode == v && (key.state & ControlMask);
  }));
  EXPECT_TRUE(other_->wait_for_key(
      [&](const XKeyEvent& key) { return key.type == KeyRelease && key.keycode == v; }));
  EXPECT_EQ(app_.clipboard().read_text().value(), "dictated");
}

}  // namespace
}  // namespace tarnwick::shell::gtk
