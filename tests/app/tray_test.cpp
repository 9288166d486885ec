/*
 * Tests for the menu bar tray: how its icon picture is loaded, checked and applied, and how the
 * tray item answers clicks, menu choices, a desktop without a tray and teardown. The icon tests
 * call the tray functions directly. The fixture tests build a test app on a manual clock, install
 * a UiHooksRecorder and then create the tray on the main loop. They then drive events through the
 * tray icon and check the recorded hook names and the log lines, which are matched by exact text.
 */
#include "tray/tray.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "app/ui_hooks_recorder.h"
#include "support/eventually.h"
#include "support/test_app.h"
#include "tray/icon.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using shell::MenuItem;
using testing::UiHooksRecorder;

// Turns the bytes into a std::string, one char per byte, for the text-based file writer.
void write_bytes(const fs::path& path, std::span<const uint8_t> bytes) {
  testing::write_file(path, std::string(bytes.begin(), bytes.end()));
}

TEST(TrayIconTest, TheEmbeddedIconIsA36PixelGreyAndAlphaPng) {
  const auto png = tray::embedded_tray_icon_png();
  ASSERT_GT(png.size(), 26u);
  // IHDR: width and height (big-endian), bit depth, colour type 4 = grey with alpha.
  EXPECT_EQ(std::vector<uint8_t>(png.begin() + 16, png.begin() + 26),
            (std::vector<uint8_t>{0, 0, 0, 36, 0, 0, 0, 36, 8, 4}));

  const auto icon = tray::decode_png(png);
  ASSERT_TRUE(icon) << icon.error();
  EXPECT_EQ(icon->width, 36u);
  EXPECT_EQ(icon->height, 36u);
  EXPECT_TRUE(tray::validate_tray_icon(*icon));
  bool drawn = false;
  // Steps one RGBA pixel (4 bytes) at a time: red, green and blue must be equal for a grey
  // picture, and at least one pixel must have non-zero alpha, or the icon would be blank.
  for (std::size_t pixel = 0; pixel < icon->rgba.size(); pixel += 4) {
    EXPECT_EQ(icon->rgba[pixel], icon->rgba[pixel + 1]);
    EXPECT_EQ(icon->rgba[pixel], icon->rgba[pixel + 2]);
    drawn = drawn || icon->rgba[pixel + 3] != 0;
  }
  EXPECT_TRUE(drawn);
}

TEST(TrayIconTest, ValidationRefusesEmptyAndMisSizedPictures) {
  constexpr auto MAX = std::numeric_limits<uint32_t>::max();
  // Each case pairs a picture with its exact error text. The expected length is width × height ×
  // 4: a 2x2 picture needs 16 bytes, so 15 fails. For MAX × MAX the expected length shown is the
  // largest 64-bit value, so the product is clamped there rather than wrapped around.
  const struct {
    shell::TrayImage icon;
    std::string error;
  } cases[] = {
      {{0, 36, {}}, "tray icon has zero dimensions"},
      {{36, 0, {}}, "tray icon has zero dimensions"},
      {{2, 2, std::vector<uint8_t>(15)}, "tray icon rgba length mismatch: got 15 expected 16"},
      {{MAX, MAX, {}}, "tray icon rgba length mismatch: got 0 expected 18446744073709551615"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    const auto valid = tray::validate_tray_icon(c.icon);
    ASSERT_FALSE(valid);
    EXPECT_EQ(valid.error(), c.error);
  }
}

TEST(TrayIconTest, IconFilesAreTriedInOrderBeforeTheEmbeddedPicture) {
  testing::TempDir dir;
  testing::LogCapture logs;
  const auto bundle = dir / "bundle.png";
  const auto manifest = dir / "manifest.png";

  // Neither file exists yet, so the embedded picture is used, and the single log record shows that
  // a missing file is passed over without a warning.
  ASSERT_TRUE(tray::load_tray_icon_from({bundle, manifest}));
  EXPECT_EQ(logs.matching("loaded embedded tray icon (36x36)").size(), 1u);
  EXPECT_EQ(logs.records().size(), 1u);

  // A bundle file that is not a PNG is refused with a warning, and the next path in the list, the
  // manifest, is used.
  testing::write_file(bundle, "not a picture");
  write_bytes(manifest, tray::embedded_tray_icon_png());
  ASSERT_TRUE(tray::load_tray_icon_from({bundle, manifest}));
  const auto refused =
      logs.matching("failed to load bundled tray icon at " + bundle.string() + ": ");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].level, log::Level::Warn);
  EXPECT_EQ(
      logs.matching("loaded tray icon from manifest: " + manifest.string() + " (36x36)").size(),
      1u);

  // Once the bundle file is valid it wins, because it comes first in the list.
  write_bytes(bundle, tray::embedded_tray_icon_png());
  ASSERT_TRUE(tray::load_tray_icon_from({bundle, manifest}));
  EXPECT_EQ(logs.matching("loaded tray icon from bundle: " + bundle.string() + " (36x36)").size(),
            1u);
}

class TrayTest : public ::testing::Test {
 protected:
  // Hooks are installed before the tray is created on the main loop, since creation may reach for
  // the hooks and panels.
  void SetUp() override {
    hooks.install(app());
    test.on_main([&] { ASSERT_TRUE(tray::create(app())); });
  }
  shell::App& app() { return test.app(); }
  std::shared_ptr<shell::TrayIcon> icon() { return app().trays().get(tray::TRAY_ID); }
  // Sends each state as its own Click event, in the given order, on the main loop, so a press and
  // a release are two separate events.
  void click(shell::MouseButton button, std::initializer_list<shell::MouseButtonState> states) {
    test.on_main([&] {
      for (auto state : states) icon()->deliver({shell::TrayEvent::Kind::Click, button, state});
    });
  }
  std::size_t logged(std::string_view text) { return test.logs().matching(text).size(); }

  // Declared before test and hooks so the clock already exists when both are built with it; the
  // recorder keeps only a reference to it.
  std::shared_ptr<runtime::ManualClock> clock = std::make_shared<runtime::ManualClock>();
  testing::TestApp test{{.clock = clock}};
  UiHooksRecorder hooks{*clock};
};

TEST_F(TrayTest, CreatesTheItemWithATemplateIconAndAppliesItAgainLater) {
  ASSERT_TRUE(icon());
  EXPECT_EQ(icon()->tooltip(), "TarnWick");
  EXPECT_TRUE(icon()->icon_is_template());
  EXPECT_EQ(icon()->icon()->width, 36u);
  EXPECT_EQ(logged("menu bar tray icon ready (rect not available yet)"), 1u);

  // Setting a rect leads to a refresh that waits 500 ms on the manual clock. Waiting for one
  // sleeper first makes the advance reach that wait instead of running before it starts. The icon
  // file line is then logged twice: once at creation and once at the refresh.
  icon()->set_rect_for_testing(shell::TrayRect{1200, 0, 22, 22});
  clock->wait_for_sleepers(1);
  clock->advance(std::chrono::milliseconds(500));
  app().runtime().wait_idle_for_testing();
  EXPECT_EQ(logged("menu bar tray icon refreshed (22x22 at PhysicalPosition { x: 1200, y: 0 })"),
            1u);
  EXPECT_EQ(logged("icons/tray-icon.png (36x36)"), 2u);
}

TEST_F(TrayTest, ADesktopRefusingTemplatesGetsThePlainIcon) {
  // With templates refused, apply_tray_icon still succeeds by falling back to the plain picture.
  icon()->refuse_template_images_for_testing(true);
  ASSERT_TRUE(tray::apply_tray_icon(*icon(), *icon()->icon()));
  EXPECT_FALSE(icon()->icon_is_template());
  EXPECT_EQ(
      logged("template tray icon failed (template images are not supported), retrying without "
             "template"),
      1u);
}

TEST_F(TrayTest, RightClickPopsUpTheContextMenuAndLeftClickTogglesTheMainWindow) {
  // A right press alone, or the release of another button, opens no menu; the popup needs a right
  // press followed by a right release.
  click(shell::MouseButton::Right, {shell::MouseButtonState::Down});
  click(shell::MouseButton::Middle, {shell::MouseButtonState::Up});
  EXPECT_FALSE(app().trays().take_popup());

  click(shell::MouseButton::Right, {shell::MouseButtonState::Down, shell::MouseButtonState::Up});
  const auto menu = app().trays().take_popup();
  ASSERT_TRUE(menu);
  EXPECT_EQ(*menu,
            (std::vector<MenuItem>{{"open", "Open TarnWick", true, false},
                                   {"saved-count", "0 saved recordings", false, false},
                                   {"open-recordings", "Open recordings folder", true, false},
                                   MenuItem::separator_line(),
                                   {"quit", "Quit TarnWick", true, false}}));
  EXPECT_EQ(logged("tray right-click: opening context menu"), 1u);

  // A full left press and release toggles the main window exactly once, not once per event.
  click(shell::MouseButton::Left, {shell::MouseButtonState::Down, shell::MouseButtonState::Up});
  EXPECT_EQ(hooks.names(), std::vector<std::string>{"toggle_main"});
  EXPECT_EQ(logged("tray left-click: toggling main window"), 1u);
}

TEST_F(TrayTest, TheCountLabelAgreesWithTheCount) {
  const std::pair<int64_t, std::string> cases[] = {
      {0, "0 saved recordings"}, {1, "1 saved recording"}, {2, "2 saved recordings"}};
  for (const auto& [count, label] : cases) {
    // The menu is built directly from a count. Item 1 is the count label, which uses the singular
    // only for exactly one.
    const auto menu = tray::context_menu(count);
    EXPECT_EQ(menu[1], (MenuItem{"saved-count", label, false, false}));
  }
}

TEST_F(TrayTest, OpenRecordingsCreatesTheFolderOfTheSignedInAccountAndOpensIt) {
  const auto folder = test.home().data_dir() / "History" / "Recordings";
  // The folder must not exist beforehand, so the test shows that the menu choice itself creates
  // it.
  ASSERT_FALSE(fs::exists(folder));
  test.on_main([&] { app().trays().deliver_menu_event("open-recordings"); });
  // The opener waits for the desktop's handler to answer, away from the main loop.
  EXPECT_TRUE(testing::eventually([&] { return !test.opener().opened().empty(); }));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(test.opener().opened(), std::vector<std::string>{folder.string()});

  // Open toggles the main window and the count item does nothing, so the only hook recorded in the
  // whole test is a single toggle_main.
  test.on_main([&] {
    app().trays().deliver_menu_event("open");
    app().trays().deliver_menu_event("saved-count");
  });
  EXPECT_EQ(hooks.names(), std::vector<std::string>{"toggle_main"});
}

TEST_F(TrayTest, ADesktopThatCannotShowTheItemGetsTheMainWindowOnce) {
  // With onboarding completed, the main window is shown as a fallback, and the second report must
  // not show it again.
  hooks.set_onboarding(/*completed=*/true, std::nullopt);
  test.on_main([&] {
    icon()->report_unavailable();
    icon()->report_unavailable();
  });
  EXPECT_EQ(hooks.count("show_main"), 1u);
  EXPECT_EQ(logged("no tray on this desktop: showing the main window"), 1u);
  EXPECT_FALSE(tray::item_shown(app()));
}

// The signed-out main window would greet a new user a second time, beside the wizard.
TEST_F(TrayTest, ADesktopThatCannotShowTheItemLeavesANewUserToTheSetupWizard) {
  hooks.set_onboarding(/*completed=*/false, "welcome-signin");
  // Before the report the item counts as shown; afterwards it no longer does, even though no
  // window is opened.
  EXPECT_TRUE(tray::item_shown(app()));
  test.on_main([&] { icon()->report_unavailable(); });
  EXPECT_EQ(hooks.count("show_main"), 0u);
  EXPECT_EQ(logged("no tray on this desktop: the setup wizard leads to the main window"), 1u);
  EXPECT_FALSE(tray::item_shown(app()));
}

TEST_F(TrayTest, TeardownFromAnotherThreadRemovesTheItemOnce) {
  // Teardown runs on a separate thread that is joined before the check. The second teardown finds
  // nothing and logs that instead of failing.
  std::thread([&] { tray::teardown(app()); }).join();
  EXPECT_EQ(icon(), nullptr);
  EXPECT_EQ(logged("removing menu bar tray icon"), 1u);
  tray::teardown(app());
  EXPECT_EQ(logged("tray teardown: no tray icon found"), 1u);
}

}  // namespace
}  // namespace tarnwick
