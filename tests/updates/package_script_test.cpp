#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/app_bundle.h"
#include "platform/install_location.h"
#include "support/app_bundle.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {
namespace {

std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What `scripts/package` makes is what users unpack and what an update installs.
TEST(PackageScriptTest, TheArchiveIsABundleThatAnUpdateInstalls) {
  TempDir folder;
  const auto program = folder.path() / "tarnwick";
  const auto script = "#!/bin/sh\necho TarnWick " + std::string(TARNWICK_VERSION) + "\n";
  std::ofstream(program) << script;
  std::filesystem::permissions(program, std::filesystem::perms(0755));
  const auto out = folder.path() / "out";
  const auto command = std::string(TARNWICK_SOURCE_DIR) + "/scripts/package --binary '" +
                       program.string() + "' --out '" + out.string() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  utsname system{};
  ASSERT_EQ(::uname(&system), 0);
  const auto archive =
      out / ("TarnWick-" + std::string(TARNWICK_VERSION) + "-linux-" + system.machine + ".tar.gz");
  ASSERT_TRUE(std::filesystem::exists(archive)) << archive;

  const auto bundle = folder.path() / "opt" / "TarnWick";
  mark_bundle(bundle);
  platform::InstallLocation location{bundle, std::make_shared<platform::StandInAdminRights>()};
  const auto bytes = read_all(archive);
  const auto installed =
      location.install({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                       {.version = TARNWICK_VERSION});
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_TRUE(platform::check_bundle(bundle));
  EXPECT_EQ(read_all(platform::bundle_program(bundle)), script);
  struct stat info {};
  ASSERT_EQ(::stat(platform::bundle_program(bundle).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_TRUE(std::filesystem::exists(bundle / "share/applications/tarnwick.desktop"));
  EXPECT_TRUE(std::filesystem::exists(bundle / "share/icons/hicolor/128x128/apps/tarnwick.png"));
  EXPECT_TRUE(std::filesystem::exists(bundle / "bin/install-desktop-entry"));
}

}  // namespace
}  // namespace tarnwick::testing
