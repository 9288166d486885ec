/*
 * Tests the bounded tar.gz unpacking and the running of a program to read its answers. Archives
 * are built in memory with make_tar_gz, passed as byte spans through bytes_of, and unpacked into a
 * fresh TempDir. What lands on disk is measured afterwards. ProgramVersionTest writes small
 * numbered shell scripts into its own folder. Its tests check the answers, the error texts, and
 * that each run ends well inside its time limit.
 */
#include "platform/package_archive.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/program_version.h"
#include "support/left_running_helpers.h"
#include "support/tar_gz.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {
namespace {

using Kind = TarEntry::Kind;

// Views the string's own bytes without copying, so the span is valid only while the string lives.
// That is why each test keeps the package in a named variable.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Adds up the sizes of regular files found recursively; folders and links add nothing. It shows
// how much a refused unpacking still wrote.
std::uintmax_t bytes_under(const std::filesystem::path& folder) {
  std::uintmax_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  return total;
}

// The limits hold while unpacking too, not only in the measuring pass before it.
TEST(PackageArchiveTest, UnpackingStopsAtTheLimits) {
  // 1024 * 1024 = 1048576 bytes, the byte cap used below.
  constexpr std::uint64_t MIB = 1024 * 1024;
  struct Case {
    std::string name;
    std::vector<TarEntry> entries;
    std::string error;
  };
  // In the first case the 4096-byte content with 128 comes to 512 KiB and fits, while 4096 with
  // 1024 comes to 4 MiB and passes the 1 MiB cap. In the second case the folder plus three files
  // make 4 entries against a cap of 3.
  const Case cases[] = {
      {"a file past the size cap",
       {{Kind::Folder, "TarnWick/", ""},
        {Kind::File, "TarnWick/small", std::string(4096, 's'), 0644, 128},
        {Kind::File, "TarnWick/big", std::string(4096, 'b'), 0644, 1024}},
       "the package unpacks to more than 1 MiB"},
      {"past the entry cap",
       {{Kind::Folder, "TarnWick/", ""},
        {Kind::File, "TarnWick/1", "1"},
        {Kind::File, "TarnWick/2", "2"},
        {Kind::File, "TarnWick/3", "3"}},
       "the package holds more than 3 entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir target;
    const auto package = make_tar_gz(c.entries);
    // The same limits go to measuring and to unpacking, so both must refuse with the same message.
    const platform::UnpackLimits limits{.max_bytes = MIB, .max_entries = 3};
    EXPECT_EQ(platform::measure_tar_gz(bytes_of(package), limits).error(), c.error);
    EXPECT_EQ(platform::unpack_tar_gz(bytes_of(package), target.path(), {.limits = limits}),
              std::unexpected(c.error));
    // The limit holds during writing: a refused unpack leaves no more than the cap on disk.
    EXPECT_LE(bytes_under(target.path()), MIB);
  }
}

TEST(PackageArchiveTest, MeasuringReadsSizesAndCountsWithoutWriting) {
  // The 3000 expected bytes are the 3-byte content times the 1000 in the entry's last field. The
  // count of 3 includes the folder and the link.
  const auto package = make_tar_gz({{Kind::Folder, "TarnWick/", ""},
                                    {Kind::File, "TarnWick/a", "abc", 0644, 1000},
                                    {Kind::Symlink, "TarnWick/l", "a"}});
  const auto size = platform::measure_tar_gz(bytes_of(package), {});
  ASSERT_TRUE(size) << size.error();
  EXPECT_EQ(size->bytes, 3000u);
  EXPECT_EQ(size->entries, 3u);
}

TEST(PackageArchiveTest, AStopRequestAbandonsTheUnpacking) {
  TempDir target;
  const auto package = make_tar_gz(
      {{Kind::Folder, "TarnWick/", ""}, {Kind::File, "TarnWick/a", "abc", 0644, 100'000}});
  // The stop is requested before the call, so the unpack sees a stopped token from its start and
  // reports cancellation.
  std::stop_source stop;
  stop.request_stop();
  EXPECT_EQ(platform::unpack_tar_gz(bytes_of(package), target.path(), {.stop = stop.get_token()}),
            std::unexpected(std::string("the install was cancelled")));
}

class ProgramVersionTest : public ::testing::Test {
 protected:
  // Each call writes a new file (program1, program2, ...), so a case never overwrites a script an
  // earlier case may still be running. Mode 0755 lets the #! line run it directly.
  std::filesystem::path script(const std::string& body) {
    const auto path = folder.path() / ("program" + std::to_string(++count));
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(path, std::filesystem::perms(0755));
    return path;
  }
  TempDir folder;
  int count = 0;
};

TEST_F(ProgramVersionTest, AnswersTheFirstLineOrWhyNot) {
  struct Case {
    std::string body;
    std::expected<std::string, std::string> answer;
  };
  const Case cases[] = {
      {"echo \"  TarnWick 0.6.0 \"; echo more", "TarnWick 0.6.0"},
      // The flag is handed over; nothing of this process's environment is.
      {"[ \"$1\" = --version ] && [ -z \"$HOME\" ] && echo ok", "ok"},
      {"echo 0.6.0; exit 1", std::unexpected(std::string("it ended with a failure"))},
      {"true", std::unexpected(std::string("it printed nothing"))},
      // A helper the program leaves running does not hold the answer back.
      {"sleep 30 & echo 0.6.0", "0.6.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Each case gets a 20 s limit but must finish in under 10 s. A background sleep 30 therefore
    // must not keep program_version waiting.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::program_version(script(c.body), std::chrono::seconds(20)), c.answer);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  }
}

TEST_F(ProgramVersionTest, AnswersEveryQuestionOfOneRunInTheOrderAsked) {
  // Both questions are passed to one run of the program; the answers come back in this order.
  constexpr std::array<std::string_view, 2> QUESTIONS = {"--version", "--release-channel"};
  const auto runs = folder.path() / "runs";
  struct Case {
    std::string body;
    std::vector<std::string> answers;
  };
  const Case cases[] = {
      {"for q; do echo \" to $q \"; done", {"to --version", "to --release-channel"}},
      // An older program that knows the first question only: the second goes unanswered.
      {"echo TarnWick 0.6.0", {"TarnWick 0.6.0", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // The run log is removed before each case, so it holds only this case's starts.
    std::filesystem::remove(runs);
    const auto answers =
        platform::program_answers(script("echo run >> '" + runs.string() + "'\n" + c.body),
                                  QUESTIONS, std::chrono::seconds(20));
    ASSERT_TRUE(answers) << answers.error();
    EXPECT_EQ(*answers, c.answers);
    EXPECT_EQ(read_file(runs), "run\n") << "the program is started once for all questions";
  }
}

// Helpers out of the program's process group included, whether it ends or is cut off at the limit.
TEST_F(ProgramVersionTest, NothingTheProgramStartedOutlivesItsRun) {
  struct Case {
    std::string name;
    std::string ending;
    std::chrono::milliseconds limit;
    std::expected<std::string, std::string> answer;
  };
  const Case cases[] = {
      {"ended", "echo 0.6.0", std::chrono::seconds(20), "0.6.0"},
      {"cut off", "sleep 600", std::chrono::seconds(5),
       std::unexpected(std::string("no answer within 5000 ms"))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The helper's start lines go ahead of the script's ending, and none of what they started may
    // still be running once the call returns.
    const LeftRunningHelpers helpers(folder.path() / c.name);
    EXPECT_EQ(platform::program_version(script(helpers.start_lines() + c.ending), c.limit),
              c.answer);
    EXPECT_EQ(helpers.running(), 0);
  }
}

TEST_F(ProgramVersionTest, AProgramThatDoesNotEndInTimeOrCannotStartIsRefused) {
  // Both sleeps outlast the 300 ms limit, and the call must still return within 3 s.
  const auto program = script("sleep 30 & sleep 30");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::program_version(program, std::chrono::milliseconds(300)),
            std::unexpected(std::string("no answer within 300 ms")));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  // A path with no file fails at start, and the system's error text is included.
  EXPECT_EQ(platform::program_version(folder.path() / "missing", std::chrono::seconds(5)),
            std::unexpected(std::string("it cannot start: No such file or directory")));
}

}  // namespace
}  // namespace tarnwick::testing
