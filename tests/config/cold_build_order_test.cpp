// A cold build on a small machine: the program's sources compile beside the SQLCipher amalgamation,
// whose compile alone takes minutes of one processor, rather than after it. Read from the build
// graph of a folder configured as scripts/build configures it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace tarnwick::config {
namespace {

using tarnwick::testing::run_shell_command;

// Every file the build of `targets` in `folder` needs first, its order-only inputs included, one a
// line; ninja quotes the paths that need it.
std::string inputs_of(const std::filesystem::path& folder,
                      const std::vector<std::string>& targets) {
  std::string command = "ninja -C '" + folder.string() + "' -t inputs";
  for (const auto& target : targets) command += " '" + target + "'";
  const auto listed = run_shell_command(command + " 2>&1");
  EXPECT_TRUE(listed.succeeded) << listed.output;
  return listed.output;
}

// The lines of `inputs` that are the amalgamation's source or its object.
std::string amalgamation_lines(const std::string& inputs) {
  std::istringstream lines(inputs);
  std::string matching;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("sqlite3.c") != std::string::npos) matching += line + "\n";
  }
  return matching;
}

// The object files among `inputs` but the amalgamation's, without ninja's quotes.
std::vector<std::string> objects_but_the_amalgamation(const std::string& inputs) {
  std::istringstream lines(inputs);
  std::vector<std::string> objects;
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 1 && line.front() == '\'' && line.back() == '\'') {
      line = line.substr(1, line.size() - 2);
    }
    if (line.ends_with(".o") && line.find("sqlite3.c") == std::string::npos) {
      objects.push_back(line);
    }
  }
  return objects;
}

TEST(ColdBuildOrder, TheProgramsSourcesDoNotWaitForTheSqlcipherAmalgamation) {
  testing::TempDir folder;
  const auto build_folder = folder.path() / "debug";
  const auto configured = run_shell_command(
      std::string("cd '") + TARNWICK_SOURCE_DIR +
      "' && env -u TARNWICK_VERSION -u TARNWICK_DEV_BUILD -u TARNWICK_WERROR TARNWICK_WEB_DIST='" +
      TARNWICK_FIXTURE_DIST + "' scripts/configure debug '" + build_folder.string() + "' 2>&1");
  ASSERT_TRUE(configured.succeeded) << configured.output;

  // The program is linked with it: the graph is read where the amalgamation is.
  const auto program_inputs = inputs_of(build_folder, {"tarnwick"});
  ASSERT_NE(amalgamation_lines(program_inputs), "");

  // Every other object the program is made from, its generated sources' among them.
  const auto objects = objects_but_the_amalgamation(program_inputs);
  ASSERT_FALSE(objects.empty()) << program_inputs;
  EXPECT_EQ(amalgamation_lines(inputs_of(build_folder, objects)), "")
      << "the program's objects are built after these";
}

}  // namespace
}  // namespace tarnwick::config
