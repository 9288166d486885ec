#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

#include "config/release_channel.h"
#include "config/version.h"
#include "platform/program_version.h"
#include "support/app_bundle.h"
#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {
namespace {

// What an update asks a staged program before it installs it: its version, in the form that
// older programs read too, and the channel it follows.
TEST(UpdateStagingStartTest, TheProgramSaysItsVersionAndChannelAndNothingElse) {
  const auto program = HeadlessProcess::build_program();
  EXPECT_EQ(platform::program_version(program, std::chrono::seconds(60)),
            "TarnWick " + std::string(config::version()));
  EXPECT_EQ(platform::program_answer(program, "--release-channel", std::chrono::seconds(60)),
            std::string(config::release_channel()));
  // Asked both in one run, as the install asks, it answers exactly the two lines the install takes.
  constexpr std::array<std::string_view, 2> QUESTIONS = {"--version", "--release-channel"};
  EXPECT_EQ(platform::program_output(program, QUESTIONS, std::chrono::seconds(60)),
            "TarnWick " + std::string(config::version()) + "\n" +
                std::string(config::release_channel()) + "\n");
}

// An install killed midway leaves its staging folder beside the bundle; the next start of that
// bundle's program removes it, and only it.
TEST(UpdateStagingStartTest, AStartRemovesTheStagingFolderAnInterruptedInstallLeft) {
  ScopedHome home;
  const auto bundle = home.home() / "opt" / "TarnWick";
  mark_bundle(bundle);
  std::filesystem::create_directories(bundle / "bin");
  const auto program = bundle / "bin" / "tarnwick";
  std::error_code linked;
  std::filesystem::create_hard_link(HeadlessProcess::build_program(), program, linked);
  if (linked) std::filesystem::copy_file(HeadlessProcess::build_program(), program);
  const auto leftover = bundle.parent_path() / ".TarnWick.incoming-5e1f00d2";
  std::filesystem::create_directories(leftover / "TarnWick" / "share");
  std::ofstream(leftover / "TarnWick" / "share" / "half-written.bin") << std::string(4096, 'x');
  const auto users_own = bundle.parent_path() / "notes.txt";
  std::ofstream(users_own) << "mine";

  auto options = HeadlessProcess::on_home(home);
  options.binary = program.string();
  HeadlessProcess process(options);
  ASSERT_TRUE(is_ready_line(process.next()));
  const auto deadline = std::chrono::steady_clock::now() + HeadlessProcess::PATIENCE;
  while (std::filesystem::exists(leftover) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(users_own));
  EXPECT_TRUE(std::filesystem::exists(program));
}

}  // namespace
}  // namespace tarnwick::testing
