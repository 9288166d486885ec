/*
 * Tests that attach_x11_services fills the app's platform key-event, application and accessibility
 * slots. With DISPLAY unset, it should keep the test app's own objects and log exactly one warning
 * under the X11 target. With a display, it should install the X11 implementations of all three and
 * log no warning.
 */
#include "shell/gtk/x11_services.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "shell/gtk/x11_focus.h"
#include "shell/gtk/x11_paste.h"
#include "support/test_app.h"

namespace tarnwick::shell::gtk {
namespace {

constexpr std::string_view X11_TARGET = "tarnwick_lib::shell::gtk::x11";

// No DISPLAY for the test's lifetime, as in a Wayland-only session.
class WithoutDisplay {
 public:
  // Saves DISPLAY's value, if any, so the destructor can restore it for later tests in the same
  // process. The optional stays empty when DISPLAY was absent, and then nothing is restored.
  WithoutDisplay() {
    if (const char* display = std::getenv("DISPLAY")) saved_ = display;
    ::unsetenv("DISPLAY");
  }
  ~WithoutDisplay() {
    if (saved_) ::setenv("DISPLAY", saved_->c_str(), 1);
  }

 private:
  std::optional<std::string> saved_;
};

// Counts only Warn-level records whose target equals X11_TARGET, so warnings from other modules
// cannot change the expected counts.
std::size_t x11_warnings(testing::TestApp& app) {
  std::size_t count = 0;
  for (const auto& record : app.logs().records()) {
    if (record.target == X11_TARGET && record.level == log::Level::Warn) ++count;
  }
  return count;
}

TEST(X11Services, WithoutAnXDisplayTheStandInsStayWithOneWarning) {
  const WithoutDisplay no_display;
  testing::TestApp app;
  attach_x11_services(app.app());
  const auto& platform = app.app().platform();
  EXPECT_EQ(platform.key_events.get(), &app.key_events());
  EXPECT_EQ(platform.applications.get(), &app.applications());
  EXPECT_EQ(platform.accessibility.get(), &app.accessibility());
  EXPECT_EQ(x11_warnings(app), 1u);
}

TEST(X11Services, OnAnXDisplayTheDesktopsServicesReplaceTheStandIns) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
  testing::TestApp app;
  attach_x11_services(app.app());
  const auto& platform = app.app().platform();
  EXPECT_TRUE(dynamic_cast<X11KeyEvents*>(platform.key_events.get()));
  EXPECT_TRUE(dynamic_cast<X11Applications*>(platform.applications.get()));
  EXPECT_TRUE(dynamic_cast<X11Accessibility*>(platform.accessibility.get()));
  EXPECT_EQ(x11_warnings(app), 0u);
}

}  // namespace
}  // namespace tarnwick::shell::gtk
