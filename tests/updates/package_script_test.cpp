/*
 * Checks what `package_program` makes of a program. A build's program is packed into an archive
 * named by the version it reports and by the machine's architecture, and that archive, installed
 * into a marked bundle, yields a bundle that passes `check_bundle`. The installed bundle also
 * reports the same version, keeps an executable mode of 0755 and carries the desktop files. A
 * script that prints something other than a version produces no archive and no output folder.
 */
#include "support/package_script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "config/release_channel.h"
#include "config/version.h"
#include "platform/app_bundle.h"
#include "platform/install_location.h"
#include "platform/program_version.h"
#include "support/app_bundle.h"
#include "support/headless_process.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {
namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What `scripts/package` makes of the build's program is what users unpack and what an update
// installs; the archive is named by the version the program answers.
TEST(PackageScriptTest, TheArchiveIsABundleThatAnUpdateInstalls) {
  TempDir folder;
  const auto version = std::string(config::version());
  const auto archive = package_program(HeadlessProcess::build_program(), folder.path() / "out");
  // `uname` fills `machine` with the architecture name, so on an x86_64 host the expected name is
  // "TarnWick-<version>-linux-x86_64.tar.gz".
  utsname system{};
  ASSERT_EQ(::uname(&system), 0);
  EXPECT_EQ(archive.filename(),
            "TarnWick-" + version + "-linux-" + std::string(system.machine) + ".tar.gz");
  ASSERT_TRUE(std::filesystem::exists(archive)) << archive;

  const auto bundle = folder.path() / "opt" / "TarnWick";
  // The bundle folder is marked before `install`, which is given this path to replace.
  mark_bundle(bundle);
  platform::InstallLocation location{bundle, std::make_shared<platform::StandInAdminRights>()};
  const auto bytes = read_all(archive);
  // The archive's bytes are passed as an unsigned byte span over the string, with the version and
  // channel it must match.
  const auto installed =
      location.install({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()},
                       {.version = version, .channel = std::string(config::release_channel())});
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_TRUE(platform::check_bundle(bundle));
  EXPECT_EQ(platform::program_version(platform::bundle_program(bundle), std::chrono::seconds(60)),
            "TarnWick " + version);
  struct stat info {};
  ASSERT_EQ(::stat(platform::bundle_program(bundle).c_str(), &info), 0);
  // Masking with 07777 keeps the setuid, setgid and sticky bits as well, so the program must be
  // exactly 0755 and not merely executable.
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_TRUE(std::filesystem::exists(bundle / "share/applications/tarnwick.desktop"));
  EXPECT_TRUE(std::filesystem::exists(bundle / "share/icons/hicolor/128x128/apps/tarnwick.png"));
  EXPECT_TRUE(std::filesystem::exists(bundle / "bin/install-desktop-entry"));
}

// A program that does not say its version names no archive.
TEST(PackageScriptTest, AProgramWithoutAVersionIsNotPackaged) {
  TempDir folder;
  const auto program = folder.path() / "tarnwick";
  // The script runs and exits normally but prints no "TarnWick <version>" line.
  std::ofstream(program) << "#!/bin/sh\necho something else\n";
  std::filesystem::permissions(program, std::filesystem::perms(0755));
  // An empty path means nothing was packaged, and the following check shows that not even the
  // output folder was created.
  EXPECT_EQ(package_program(program, folder.path() / "out"), std::filesystem::path());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out"));
}

}  // namespace
}  // namespace tarnwick::testing
