#include <gtest/gtest.h>

#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::HeadlessProcess;

// The binary runs on a temp HOME; the keyring is the test session's (scripts/with-keyring).
HeadlessProcess::Options on_home(const testing::ScopedHome& home, std::vector<std::string> args = {"--headless"}) {
  HeadlessProcess::Options options;
  options.args = std::move(args);
  options.env = {{"HOME", home.home().string()},
                 {"XDG_DATA_HOME", (home.home() / "data").string()},
                 {"XDG_STATE_HOME", (home.home() / "state").string()},
                 {"TARNWICK_SELF_TEST", std::nullopt}};
  return options;
}

TEST(SelfTestModeTest, EmptyVariableSelectsTheSelfCheckAndWritesNoLog) {
  testing::ScopedHome home;
  auto options = on_home(home, {});
  options.env["TARNWICK_SELF_TEST"] = "";
  HeadlessProcess process(options);
  EXPECT_EQ(process.wait_exit(), 0);
  EXPECT_EQ(process.stderr_text(), "secure-storage self-check: OK\n");
  EXPECT_FALSE(std::filesystem::exists(home.log_file()));
}

TEST(SelfTestModeTest, UnreachableKeychainFailsWithOneLine) {
  testing::ScopedHome home;
  auto options = on_home(home, {});
  options.env["TARNWICK_SELF_TEST"] = "1";
  options.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/bus";
  HeadlessProcess process(options);
  EXPECT_EQ(process.wait_exit(), 1);
  const auto text = process.stderr_text();
  EXPECT_EQ(text.rfind("secure-storage self-check FAILED: ", 0), 0u) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  EXPECT_FALSE(std::filesystem::exists(home.log_file()));
}

TEST(HeadlessStartTest, StartsLogsAndQuitsAtEndOfInput) {
  testing::ScopedHome home;
  HeadlessProcess process(on_home(home));
  EXPECT_EQ(process.next(), (nlohmann::json{{"ready", true}}));
  EXPECT_EQ(process.call({{"id", 1}, {"invoke", "nope"}, {"args", nlohmann::json::object()}}),
            (nlohmann::json{{"id", 1}, {"err", "Command nope not found"}}));
  process.close_input();
  EXPECT_EQ(process.wait_exit(), 0);
  const auto log = testing::read_file(home.log_file());
  EXPECT_NE(log.find("[tarnwick_lib][INFO] TarnWick started (stable channel)"), std::string::npos) << log;
  EXPECT_TRUE(std::filesystem::is_directory(home.data_dir()));
}

TEST(HeadlessStartTest, PageSentTranscriptUpdateIsRelayedOnceAsPanelRefresh) {
  testing::ScopedHome home;
  HeadlessProcess process(on_home(home));
  ASSERT_TRUE(process.next());
  EXPECT_EQ(process.call({{"id", 2}, {"emit", "transcript:updated"}, {"payload", nullptr}, {"window", "main"}}),
            (nlohmann::json{{"id", 2}, {"ok", nullptr}}));
  EXPECT_EQ(process.call({{"id", 3}, {"invoke", "quit_app"}}), (nlohmann::json{{"id", 3}, {"ok", nullptr}}));
  EXPECT_EQ(process.wait_exit(), 0);
  int refreshes = 0;
  for (const auto& line : process.seen()) {
    if (line.value("event", "") == "panel:refresh") {
      ++refreshes;
      EXPECT_TRUE(line["payload"].is_null());
      EXPECT_TRUE(line["target"].is_null());
    }
  }
  EXPECT_EQ(refreshes, 1);
}

TEST(HeadlessStartTest, OccupiedDataDirectoryEndsStartUp) {
  testing::ScopedHome home;
  testing::write_file(home.data_dir(), "a file where the folder should be");
  HeadlessProcess process(on_home(home));
  EXPECT_NE(process.wait_exit(), 0);
  EXPECT_NE(process.stderr_text().find("failed to create app data dir: "), std::string::npos);
  EXPECT_EQ(process.next(std::chrono::milliseconds(100)), std::nullopt);
}

}  // namespace
}  // namespace tarnwick
