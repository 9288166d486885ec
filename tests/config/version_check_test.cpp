/*
 * Runs the configure's version check as a CMake script through the shell and compares its verdict
 * with shell::parse_semver for each version, so the configure accepts exactly the versions the
 * program parses at start. A refusal must quote the version it refused. A developer version passes
 * only when TARNWICK_DEV_BUILD is on.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/semver.h"
#include "support/shell_command.h"

namespace tarnwick::config {
namespace {

using tarnwick::testing::run_shell_command;
using tarnwick::testing::ShellCommandResult;

// Runs the configure's own check of a version, as a script, with `switches` added.
ShellCommandResult check_version(const std::string& version, const std::string& switches = "") {
  // 2>&1 puts CMake's messages into the output that refusals are searched in. The version is
  // single-quoted for the shell, so the ';' of "0.5.6;0.6.0" reaches CMake inside the value.
  return run_shell_command(std::string(CMAKE_COMMAND) + " '-DTARNWICK_VERSION=" + version + "' " +
                           switches + " -P " + TARNWICK_SOURCE_DIR + "/cmake/version.cmake 2>&1");
}

// What the configure accepts is what the program parses when it starts: a version the program
// could not parse would end every start.
TEST(VersionCheckTest, TheConfigureTakesExactlyTheVersionsTheProgramParses) {
  // The list mixes versions both sides accept with ones both refuse. 18446744073709551615 is
  // 2^64−1, the largest 64-bit value, and 18446744073709551616 is one past it.
  for (const char* version : {"0.5.6",
                              "0.6.0-beta.1",
                              "1.0.0-beta.2+build.7",
                              "10.20.30+001",
                              "0.5.6-a-b+c-d",
                              "18446744073709551615.0.0",
                              "0.5",
                              "0.5.6.7",
                              "v0.5.6",
                              "01.5.6",
                              "0.5.6-",
                              "0.5.6-01",
                              "0.5.6+",
                              "0.5.6-a..b",
                              "0.5.x",
                              "0.5.6-\xC3\xBC",
                              "0.5.6+a+b",
                              "18446744073709551616.0.0",
                              "99999999999999999999.0.0",
                              "0.5.6;0.6.0"}) {
    SCOPED_TRACE(version);
    const auto verdict = check_version(version);
    EXPECT_EQ(verdict.succeeded, shell::parse_semver(version).has_value()) << verdict.output;
    // Only a refused version must be named in the output, in quotes, as TARNWICK_VERSION "…".
    if (!verdict.succeeded) {
      EXPECT_NE(verdict.output.find(std::string("TARNWICK_VERSION \"") + version + "\""),
                std::string::npos)
          << verdict.output;
    }
  }
}

TEST(VersionCheckTest, ADeveloperVersionNeedsADeveloperBuild) {
  // Without the developer switch, the -dev version is refused with its own message.
  const auto stable = check_version("0.5.6-dev100028");
  EXPECT_FALSE(stable.succeeded);
  EXPECT_NE(stable.output.find("TARNWICK_VERSION \"0.5.6-dev100028\" is a developer version"),
            std::string::npos)
      << stable.output;
  EXPECT_TRUE(check_version("0.5.6-dev100028", "-DTARNWICK_DEV_BUILD=ON").succeeded);
}

}  // namespace
}  // namespace tarnwick::config
