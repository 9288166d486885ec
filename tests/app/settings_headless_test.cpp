#include <gtest/gtest.h>

#include <string>

#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

// The whole binary on a fresh data dir, driven as the pages and the desktop would.
TEST(HeadlessSettings, FreshStartRegistersTheDefaultShortcutAndServesDefaults) {
  testing::ScopedHome home;
  testing::HeadlessProcess::Options options;
  options.env = {{"TARNWICK_SELF_TEST", std::nullopt}};
  testing::HeadlessProcess app(options);
  ASSERT_TRUE(app.wait_for([](const nlohmann::json& line) { return line.contains("ready"); }));

  const auto settings =
      app.call({{"id", 1}, {"invoke", "get_settings"}, {"args", nlohmann::json::object()}});
  ASSERT_TRUE(settings.contains("ok")) << settings.dump();
  // The record's 21 keys and the revision a save names.
  EXPECT_EQ(settings["ok"].size(), 22u);
  EXPECT_TRUE(settings["ok"]["revision"].is_string());
  EXPECT_EQ(settings["ok"]["shortcut"], "Alt+Space");

  EXPECT_EQ(app.call({{"id", 2}, {"control", "shortcut.press"}}),
            (nlohmann::json{{"id", 2}, {"ok", nullptr}}));
  EXPECT_EQ(app.call({{"id", 3}, {"control", "shortcut.release"}, {"accelerator", "Alt+Space"}}),
            (nlohmann::json{{"id", 3}, {"ok", nullptr}}));
  EXPECT_EQ(
      app.call({{"id", 4}, {"control", "shortcut.press"}, {"accelerator", "Alt+Shift+M"}})["err"],
      "no shortcut is registered for 'Alt+Shift+M'");

  // The preview shortcut comes with the deferred start-up, whose UI work is queued on the main
  // thread before the overlay's greeting; a page call answered after the greeting ran behind it.
  const auto arrives = [&app](const std::string& event) {
    const auto named = [&event](const nlohmann::json& line) {
      return line.value("event", "") == event;
    };
    return app.seen_or_wait_for(named);
  };
  ASSERT_TRUE(arrives("notch:hello"));
  ASSERT_TRUE(app.call({{"id", 5}, {"invoke", "get_settings"}, {"args", nlohmann::json::object()}})
                  .contains("ok"));
  EXPECT_EQ(app.call({{"id", 6}, {"control", "shortcut.press"}, {"accelerator", "Alt+Shift+N"}}),
            (nlohmann::json{{"id", 6}, {"ok", nullptr}}));
  EXPECT_TRUE(arrives("notch:preview-toggle"));

  app.close_input();
  EXPECT_EQ(app.wait_exit(), 0);
  EXPECT_FALSE(std::filesystem::exists(home.data_dir() / "settings.json"));
  EXPECT_NE(testing::read_file(home.log_file()).find("global shortcut registered: Alt+Space"),
            std::string::npos);
}

}  // namespace
}  // namespace tarnwick
