// The backend's window operations as the headless backend answers them: on the window registry.
#include "shell/backend.h"

#include <gtest/gtest.h>

#include "shell/app.h"
#include "support/test_app.h"

namespace tarnwick::shell {
namespace {

// Gives the error text, or "no error" for a success, so a failed comparison prints something
// readable.
template <typename Result>
std::string error_of(const Result& result) {
  return result ? std::string("no error") : result.error();
}

class RegistryBackendTest : public ::testing::Test {
 protected:
  // Every test works on a window labelled "late", realised on the main thread when the fixture is
  // built.
  RegistryBackendTest() {
    test_.on_main([&] {
      ASSERT_TRUE(backend().realize_window(app(), {.label = "late", .title = "", .url = ""}));
    });
  }

  App& app() { return test_.app(); }
  Backend& backend() { return app().backend(); }
  // Reads the registry again on each call, so the values reflect operations made since the last
  // read.
  WindowState window() { return app().windows().get("late").value(); }

  testing::TestApp test_;
};

TEST_F(RegistryBackendTest, AWindowDeclaredAtRunTimeIsRealisedOnce) {
  test_.on_main([&] {
    ASSERT_TRUE(backend().set_outer_position(app(), "late", 12, 34));
    // Realising it again leaves the window as it is.
    ASSERT_TRUE(
        backend().realize_window(app(), {.label = "late", .title = "", .url = "", .width = 10}));
  });
  // The repeat kept both the position set just before and the width of 800, ignoring its own width
  // of 10.
  EXPECT_EQ(window().x, 12);
  EXPECT_EQ(window().width, 800);
}

TEST_F(RegistryBackendTest, FocusShowsTheWindowUnminimisedWithTheKeyboard) {
  test_.on_main([&] {
    ASSERT_TRUE(app().windows().update("late", [](WindowState& state) { state.minimized = true; }));
    // Focusing a minimised window leaves it visible, unminimised and focused.
    ASSERT_TRUE(backend().focus_window(app(), "late"));
  });
  EXPECT_TRUE(window().visible);
  EXPECT_FALSE(window().minimized);
  EXPECT_TRUE(window().focused);
}

TEST_F(RegistryBackendTest, EachSwitchLandsOnItsOwnField) {
  test_.on_main([&] {
    ASSERT_TRUE(backend().set_keep_above(app(), "late", true));
    ASSERT_TRUE(backend().set_focusable(app(), "late", false));
    ASSERT_TRUE(backend().set_skip_taskbar(app(), "late", true));
    ASSERT_TRUE(backend().set_sticky(app(), "late", true));
    ASSERT_TRUE(backend().set_click_through(app(), "late", true));
    // toggle_maximize flips the flag, so the second call below clears it again.
    ASSERT_TRUE(backend().toggle_maximize(app(), "late"));
  });
  const auto state = window();
  EXPECT_TRUE(state.always_on_top);
  EXPECT_FALSE(state.focusable);
  EXPECT_TRUE(state.skip_taskbar);
  EXPECT_TRUE(state.sticky);
  EXPECT_TRUE(state.click_through);
  EXPECT_TRUE(state.maximized);
  test_.on_main([&] { ASSERT_TRUE(backend().toggle_maximize(app(), "late")); });
  EXPECT_FALSE(window().maximized);
}

TEST_F(RegistryBackendTest, TheOuterFrameIsWhereTheWindowWasPut) {
  test_.on_main([&] {
    // Negative and fractional coordinates are stored as given.
    ASSERT_TRUE(backend().set_outer_position(app(), "late", -20.5, 40));
    ASSERT_TRUE(backend().set_outer_size(app(), "late", 320, 96));
    // The outer frame is the position and size set just before, as x, y, width, height.
    EXPECT_EQ(backend().outer_frame(app(), "late"), (WindowFrame{-20.5, 40, 320, 96}));
    // No window manager frames it.
    EXPECT_EQ(backend().inner_frame(app(), "late"), (WindowFrame{-20.5, 40, 320, 96}));
  });
}

TEST_F(RegistryBackendTest, AnUnknownWindowIsNamedInEveryOperation) {
  test_.on_main([&] {
    const std::string expected = "window not found: ghost";
    EXPECT_EQ(error_of(backend().focus_window(app(), "ghost")), expected);
    EXPECT_EQ(error_of(backend().set_keep_above(app(), "ghost", true)), expected);
    EXPECT_EQ(error_of(backend().begin_move_drag(app(), "ghost")), expected);
    EXPECT_EQ(error_of(backend().toggle_maximize(app(), "ghost")), expected);
    EXPECT_EQ(error_of(backend().outer_frame(app(), "ghost")), expected);
    EXPECT_EQ(error_of(backend().inner_frame(app(), "ghost")), expected);
    EXPECT_EQ(error_of(backend().set_outer_size(app(), "ghost", 1, 1)), expected);
    // None of the failing calls, set_outer_size included, creates the window.
    EXPECT_FALSE(app().windows().exists("ghost"));
  });
}

TEST_F(RegistryBackendTest, ThePagesDragAndMaximiseThroughTheBackend) {
  // Page commands reach the backend by label and answer null on success; an unknown label comes
  // back as the backend's own error text.
  ASSERT_EQ(test_.invoke("window:internal_toggle_maximize", {{"label", "late"}}),
            nlohmann::json(nullptr));
  EXPECT_TRUE(window().maximized);
  EXPECT_EQ(test_.invoke("window:start_dragging", {{"label", "late"}}), nlohmann::json(nullptr));
  EXPECT_EQ(test_.invoke("window:start_dragging", {{"label", "ghost"}}),
            std::unexpected(std::string("window not found: ghost")));
}

}  // namespace
}  // namespace tarnwick::shell
