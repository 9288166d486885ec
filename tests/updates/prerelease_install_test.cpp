#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/release_channel.h"
#include "platform/app_bundle.h"
#include "platform/program_version.h"
#include "support/headless_process.h"
#include "support/package_script.h"
#include "updates/update_fixture.h"

namespace tarnwick::testing {
namespace {

using Json = nlohmann::json;

// This program's own code linked as a beta release (the build's version unit swapped for one of
// this version).
constexpr std::string_view BETA_PROGRAM = TARNWICK_PRERELEASE_PROGRAM;
constexpr std::string_view BETA_VERSION = TARNWICK_PRERELEASE_VERSION;

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PrereleaseInstallTest : public UpdateFixture {};

// A beta release of the real program, packaged as releases are, goes through the beta channel's
// check, download and install; the installed program is that release: it says its whole version
// and starts, and it follows the beta channel.
TEST_F(PrereleaseInstallTest, ABetaReleaseOfTheRealProgramInstallsSaysItsVersionAndStarts) {
  TempDir out;
  const auto archive = package_program(BETA_PROGRAM, out.path());
  ASSERT_EQ(
      archive.filename().string().rfind("TarnWick-" + std::string(BETA_VERSION) + "-linux-", 0), 0u)
      << archive;
  publish(BETA_MANIFEST, BETA_VERSION, read_all(archive));
  ASSERT_EQ(test.invoke("check_beta_update"), Json({{"version", BETA_VERSION}}));
  ASSERT_EQ(test.invoke("download_beta_update"), Json(nullptr));
  if (config::IS_DEV_BUILD) {
    // Linked from a developer build's code, the release follows the developer channel whatever
    // its version: the beta channel refuses it.
    const auto refused = test.invoke("install_beta_update");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "failed to install beta update: the package's bin/tarnwick follows the release "
              "channel `dev`, not the update's beta");
    return;
  }
  ASSERT_EQ(test.invoke("install_beta_update"), Json(nullptr));

  const auto program = platform::bundle_program(test.installed_bundle());
  EXPECT_EQ(platform::program_version(program, HeadlessProcess::PATIENCE),
            "TarnWick " + std::string(BETA_VERSION));
  EXPECT_EQ(platform::program_answer(program, "--release-channel", HeadlessProcess::PATIENCE),
            "beta");
  TempDir home;
  auto options = HeadlessProcess::on_home(home.path());
  options.binary = program.string();
  HeadlessProcess started(options);
  ASSERT_TRUE(is_ready_line(started.next())) << started.stderr_text();
  EXPECT_EQ(started.call({{"id", 1}, {"invoke", "app:version"}, {"args", Json::object()}}),
            Json({{"id", 1}, {"ok", BETA_VERSION}}));
  const auto info =
      started.call({{"id", 2}, {"invoke", "get_release_info"}, {"args", Json::object()}});
  EXPECT_EQ(info["ok"]["channel"], "beta") << info;
}

}  // namespace
}  // namespace tarnwick::testing
