#include "shell/file_log.h"

#include <gtest/gtest.h>

#include <regex>

#include "base/log.h"
#include "support/temp_dir.h"

namespace tarnwick::shell {
namespace {

class FileLogTest : public ::testing::Test {
 protected:
  void TearDown() override { log::install_sink(nullptr); }
  testing::TempDir dir_;
};

TEST_F(FileLogTest, LinesCarryUtcTimeTargetAndLevelAndSkipDebug) {
  auto sink = install_file_log(dir_ / "logs", "TarnWick.log");
  ASSERT_NE(sink, nullptr);
  log::info("tarnwick_lib", "TarnWick started ({} channel)", "stable");
  log::warn("tarnwick_lib::tray", "careful");
  log::debug("tarnwick_lib", "not written");
  const auto text = testing::read_file(dir_ / "logs" / "TarnWick.log");
  EXPECT_TRUE(std::regex_match(
      text,
      std::regex(
          R"(\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[tarnwick_lib\]\[INFO\] TarnWick started \(stable channel\)
\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[tarnwick_lib::tray\]\[WARN\] careful
)"))) << text;
}

TEST_F(FileLogTest, FilePastTheLimitIsRestartedWithNoOlderCopy) {
  auto sink = install_file_log(dir_ / "logs", "TarnWick.log");
  const std::string line(500, 'x');
  for (int i = 0; i < 81; ++i) log::info("tarnwick_lib", "{} {}", i, line);
  log::info("tarnwick_lib", "after the restart");
  const auto path = dir_ / "logs" / "TarnWick.log";
  EXPECT_LE(std::filesystem::file_size(path), 40'000u + 600u);
  const auto text = testing::read_file(path);
  EXPECT_EQ(text.find("[INFO] 0 "), std::string::npos);
  EXPECT_NE(text.find("after the restart"), std::string::npos);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_ / "logs"))
    ++files;
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace tarnwick::shell
