#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>

#include "config/release_channel.h"
#include "support/shell_command.h"
#include "support/temp_dir.h"

namespace tarnwick::config {
namespace {

using tarnwick::testing::read_file;
using tarnwick::testing::run_shell_command;

// What a configured folder builds: the version its generated version unit holds, whether the
// program is compiled as a developer build, and whether the folder's cache says so.
struct ConfiguredBuild {
  std::string version;
  bool dev_build_compiled = false;
  bool dev_build_cached = false;
};

// Reads what `folder`, configured, will build; nullopt (with a failure) when it cannot tell.
std::optional<ConfiguredBuild> configured_build(const std::filesystem::path& folder) {
  ConfiguredBuild build;
  std::smatch found;
  const auto version_source = read_file(folder / "generated" / "version.cpp");
  const std::regex returned(R"re(return "([^"]*)";)re");
  if (!std::regex_search(version_source, found, returned)) {
    ADD_FAILURE() << "no version in the generated unit:\n" << version_source;
    return std::nullopt;
  }
  build.version = found[1];
  const auto cache = read_file(folder / "CMakeCache.txt");
  const std::regex switch_line(R"((^|\n)TARNWICK_DEV_BUILD:BOOL=([^\n]*))");
  if (!std::regex_search(cache, found, switch_line)) {
    ADD_FAILURE() << "no TARNWICK_DEV_BUILD in the cache";
    return std::nullopt;
  }
  build.dev_build_cached = found[2] == "ON";
  // The program's own entry: the switch reaches the code as the definition of the same name.
  const auto commands = nlohmann::json::parse(read_file(folder / "compile_commands.json"));
  bool program_seen = false;
  for (const auto& command : commands) {
    if (!command.value("file", "").ends_with("/src/main.cpp")) continue;
    program_seen = true;
    build.dev_build_compiled =
        command.value("command", "").find("-DTARNWICK_DEV_BUILD") != std::string::npos;
  }
  if (!program_seen) {
    ADD_FAILURE() << "no compile command for the program";
    return std::nullopt;
  }
  return build;
}

// The project's own entries of a CMake cache ("TARNWICK_..." lines), to show what changed.
std::string project_entries(const std::string& cache) {
  std::string entries;
  const std::regex entry(R"((^|\n)(TARNWICK_[^\n]*))");
  for (auto it = std::sregex_iterator(cache.begin(), cache.end(), entry);
       it != std::sregex_iterator(); ++it) {
    entries += (*it)[2].str() + "\n";
  }
  return entries;
}

// Runs scripts/configure with only the settings `environment` names (none of the environment the
// tests run in) into `folder`.
testing::ShellCommandResult configure(const std::string& environment,
                                      const std::filesystem::path& folder) {
  return run_shell_command(std::string("cd '") + TARNWICK_SOURCE_DIR +
                           "' && env -u TARNWICK_VERSION -u TARNWICK_DEV_BUILD -u TARNWICK_WERROR "
                           "TARNWICK_WEB_DIST='" +
                           TARNWICK_FIXTURE_DIST + "' " + environment +
                           " scripts/configure release '" + folder.string() + "' 2>&1");
}

// The README's two release recipes and a plain build, given one after another to one build folder
// as scripts/build configures it: each configure gives the build its own environment names, not
// one an earlier build left in the folder's cache, in any order.
TEST(BuildConfigureTest, EachRecipeGivesTheBuildItNamesWhateverTheFolderWasBefore) {
  struct Step {
    std::string name;
    std::string environment;
    std::string channel;
    std::optional<std::string> version;
  };
  const Step developer = {"developer release",
                          "TARNWICK_DEV_BUILD=ON TARNWICK_VERSION=0.5.6-dev100028", "dev",
                          "0.5.6-dev100028"};
  const Step beta = {"beta release", "TARNWICK_VERSION=0.6.0-beta.1", "beta", "0.6.0-beta.1"};
  // The default version, whatever it is, is a stable one.
  const Step plain = {"plain build", "", "stable", std::nullopt};
  const Step steps[] = {developer, beta, developer, plain};
  testing::TempDir folder;
  const auto build_folder = folder.path() / "release";
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const auto configured = configure(step.environment, build_folder);
    ASSERT_TRUE(configured.succeeded) << configured.output;
    const auto build = configured_build(build_folder);
    ASSERT_TRUE(build);
    if (step.version) {
      EXPECT_EQ(build->version, *step.version);
    }
    EXPECT_EQ(build->dev_build_cached, build->dev_build_compiled);
    EXPECT_EQ(channel_name(channel_of_build(build->version, build->dev_build_compiled)),
              step.channel);
  }
}

// A configure refused, for its version or anything else, leaves the folder's cache as it was: the
// next configure or build of the folder without settings of its own builds what it built before,
// never what was refused. A refused first configure leaves no cache behind.
TEST(BuildConfigureTest, ARefusedConfigureLeavesTheCacheAsItWas) {
  struct Refusal {
    std::string name;
    std::string environment;
    std::string message;
  };
  const Refusal refusals[] = {
      {"no semantic version", "TARNWICK_VERSION=0.7", "is not a semantic version"},
      {"a developer version without the switch", "TARNWICK_VERSION=0.7.0-dev100029",
       "is a developer version"},
      {"a developer build of no semantic version",
       "TARNWICK_DEV_BUILD=ON TARNWICK_VERSION=0.7.0-dev.01", "is not a semantic version"},
      {"a sound version with the pages missing",
       "TARNWICK_VERSION=0.7.0 TARNWICK_WEB_DIST=/nonexistent", "The pages are missing"},
  };
  testing::TempDir folder;
  const auto build_folder = folder.path() / "release";
  const auto configured = configure("TARNWICK_VERSION=0.6.0-beta.1", build_folder);
  ASSERT_TRUE(configured.succeeded) << configured.output;
  const auto cache = read_file(build_folder / "CMakeCache.txt");
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    const auto refused = configure(refusal.environment, build_folder);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_NE(refused.output.find(refusal.message), std::string::npos) << refused.output;
    const auto after = read_file(build_folder / "CMakeCache.txt");
    EXPECT_EQ(project_entries(after), project_entries(cache));
    EXPECT_TRUE(after == cache) << "the cache changed";
    const auto fresh_folder = folder.path() / refusal.name;
    EXPECT_FALSE(configure(refusal.environment, fresh_folder).succeeded);
    EXPECT_FALSE(std::filesystem::exists(fresh_folder / "CMakeCache.txt"));
  }
  // A configure from the cache alone, as a build of the folder runs it.
  const auto again = run_shell_command("cmake '" + build_folder.string() + "' 2>&1");
  ASSERT_TRUE(again.succeeded) << again.output;
  const auto build = configured_build(build_folder);
  ASSERT_TRUE(build);
  EXPECT_EQ(build->version, "0.6.0-beta.1");
  EXPECT_FALSE(build->dev_build_cached);
}

}  // namespace
}  // namespace tarnwick::config
