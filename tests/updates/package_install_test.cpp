#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/app_bundle.h"
#include "platform/install_location.h"
#include "support/app_bundle.h"
#include "support/tar_gz.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {
namespace {

using Kind = TarEntry::Kind;

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class PackageInstallTest : public ::testing::Test {
 protected:
  PackageInstallTest() {
    mark_bundle(bundle);
    std::ofstream(bundle / "version.txt") << "old";
  }
  // A bundle of `entries` after the marker.
  static std::string package_of(std::vector<TarEntry> entries) {
    std::vector<TarEntry> all = {{Kind::Folder, "TarnWick/", ""},
                                 {Kind::File, "TarnWick/.bundle", "com.brisendal.tarnwick\n"}};
    all.insert(all.end(), entries.begin(), entries.end());
    return make_tar_gz(all);
  }
  TempDir folder;
  std::filesystem::path bundle = folder.path() / "opt" / "TarnWick";
  std::shared_ptr<platform::StandInAdminRights> rights =
      std::make_shared<platform::StandInAdminRights>();
  platform::InstallLocation location{bundle, rights};
};

TEST_F(PackageInstallTest, EntriesLeavingTheFolderAreRefusedAndTheOldBundleStays) {
  struct Case {
    std::string name;
    std::vector<TarEntry> entries;
    std::string error;
  };
  const Case cases[] = {
      {"absolute path",
       {{Kind::File, "/tmp/tarnwick-escape", "x"}},
       "the package entry `/tmp/tarnwick-escape` leaves its folder"},
      {"climbing path",
       {{Kind::File, "TarnWick/../../escape", "x"}},
       "the package entry `TarnWick/../../escape` leaves its folder"},
      {"absolute link",
       {{Kind::Symlink, "TarnWick/link", "/etc"}},
       "the package link `TarnWick/link` leads outside its folder"},
      {"climbing link",
       {{Kind::Symlink, "TarnWick/link", "../../x"}},
       "the package link `TarnWick/link` leads outside its folder"},
      {"link to the folder beside the bundle",
       {{Kind::Symlink, "TarnWick/link", ".."}},
       "the package link `TarnWick/link` leads outside its folder"},
      {"climbing hard link",
       {{Kind::Hardlink, "TarnWick/link", "../x"}},
       "the package link `TarnWick/link` leads outside its folder"},
      // `a` is the bundle itself, so the eight `a/` climb nothing and the nine `..` climb to `/`.
      {"link climbing through an unpacked link",
       {{Kind::Symlink, "TarnWick/a", "."},
        {Kind::Symlink, "TarnWick/p", "a/a/a/a/a/a/a/a/../../../../../../../../.."}},
       "the package link `TarnWick/p` leads outside its folder"},
      {"hard link to a link read from another folder",
       {{Kind::Folder, "TarnWick/sub/", ""},
        {Kind::Symlink, "TarnWick/sub/l", ".."},
        {Kind::Hardlink, "TarnWick/h", "TarnWick/sub/l"}},
       "the package link `TarnWick/h` leads outside its folder"},
      {"entry written over a checked link",
       {{Kind::Folder, "TarnWick/sub/", ""},
        {Kind::Symlink, "TarnWick/b", "sub"},
        {Kind::Symlink, "TarnWick/b", "."}},
       "the package entry `TarnWick/b` appears twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TarEntry> entries = {{Kind::File, "TarnWick/version.txt", "new"}};
    entries.insert(entries.end(), c.entries.begin(), c.entries.end());
    const auto package = package_of(entries);
    const auto installed = location.install(bytes_of(package));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), c.error);
    EXPECT_EQ(read_file(bundle / "version.txt"), "old");
    EXPECT_FALSE(std::filesystem::exists("/tmp/tarnwick-escape"));
  }
  // Nothing is left beside the bundle.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bundle.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(PackageInstallTest, LinksInsideTheBundleAreKept) {
  const auto package = package_of({{Kind::Folder, "TarnWick/lib/", ""},
                                   {Kind::File, "TarnWick/lib/real", "new"},
                                   {Kind::Symlink, "TarnWick/current", "lib/real"},
                                   {Kind::Hardlink, "TarnWick/copy", "TarnWick/lib/real"}});
  ASSERT_TRUE(location.install(bytes_of(package)));
  EXPECT_EQ(read_file(bundle / "current"), "new");
  EXPECT_EQ(read_file(bundle / "copy"), "new");
  EXPECT_FALSE(std::filesystem::exists(bundle / "version.txt"));
}

TEST_F(PackageInstallTest, ModesAreOnlyPlainFilesProgramsAndFolders) {
  const auto package = package_of({{Kind::Folder, "TarnWick/open/", "", 0777},
                                   {Kind::File, "TarnWick/open/setuid", "x", 04777},
                                   {Kind::File, "TarnWick/open/setgid", "x", 02755},
                                   {Kind::File, "TarnWick/open/shared", "x", 0666},
                                   {Kind::File, "TarnWick/open/private", "x", 0600}});
  ASSERT_TRUE(location.install(bytes_of(package)));
  const auto mode_of = [&](const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::lstat((bundle / name).c_str(), &info), 0) << name;
    return info.st_mode & 07777;
  };
  EXPECT_EQ(mode_of("open"), 0755u);
  EXPECT_EQ(mode_of("open/setuid"), 0755u);
  EXPECT_EQ(mode_of("open/setgid"), 0755u);
  EXPECT_EQ(mode_of("open/shared"), 0644u);
  EXPECT_EQ(mode_of("open/private"), 0644u);
}

// What a folder holds before and after an install that must not happen.
std::vector<std::string> listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(PackageInstallTest, OnlyAMarkedBundleIsReplaced) {
  const auto package = make_tar_gz(bundle_entries("0.6.0"));
  // A loose program among the user's files, a bundle of another program, an unreadable executable.
  const auto loose = folder.path() / "bin";
  std::filesystem::create_directories(loose);
  std::ofstream(loose / "tarnwick") << "old";
  std::ofstream(loose / "my-notes.txt") << "notes";
  std::ofstream(loose / "other-tool") << "tool";
  const auto other = folder.path() / "Other";
  std::filesystem::create_directories(other);
  std::ofstream(other / ".bundle") << "com.example.other\n";
  for (const auto& place : {loose, other, std::filesystem::path()}) {
    SCOPED_TRACE(place.string());
    const auto before = listing(folder.path());
    platform::InstallLocation elsewhere{place, rights};
    EXPECT_EQ(elsewhere.installable(), std::unexpected(std::string(platform::NOT_IN_A_BUNDLE)));
    const auto installed = elsewhere.install(bytes_of(package));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), platform::NOT_IN_A_BUNDLE);
    EXPECT_EQ(listing(folder.path()), before);
  }
  EXPECT_EQ(read_file(loose / "my-notes.txt"), "notes");

  EXPECT_TRUE(location.installable());
  ASSERT_TRUE(location.install(bytes_of(package)));
  EXPECT_EQ(read_file(bundle / "version.txt"), "0.6.0");
  // The installed bundle is still one, so the next update may replace it too.
  EXPECT_TRUE(location.installable());
}

TEST_F(PackageInstallTest, APackageWithoutTheMarkerIsRefused) {
  for (const auto& marker : {std::string(), std::string("com.example.other\n")}) {
    SCOPED_TRACE(marker);
    std::vector<TarEntry> entries = {{Kind::Folder, "TarnWick/", ""},
                                     {Kind::File, "TarnWick/version.txt", "new"}};
    if (!marker.empty()) entries.push_back({Kind::File, "TarnWick/.bundle", marker});
    const auto installed = location.install(bytes_of(make_tar_gz(entries)));
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "the package does not hold a TarnWick application folder");
    EXPECT_EQ(read_file(bundle / "version.txt"), "old");
  }
}

TEST_F(PackageInstallTest, ARefusedMoveAsksForAdministratorRights) {
  const auto package = package_of({{Kind::File, "TarnWick/version.txt", "new"}});
  struct Case {
    platform::StandInAdminRights::Answer answer;
    std::string version;
    bool installed;
  };
  for (const auto& c : {Case{platform::StandInAdminRights::Answer::Refuse, "old", false},
                        Case{platform::StandInAdminRights::Answer::Allow, "new", true}}) {
    rights->set_answer(c.answer);
    location.fail_next_move_for_testing(EACCES);
    EXPECT_EQ(location.install(bytes_of(package)).has_value(), c.installed);
    EXPECT_EQ(read_file(bundle / "version.txt"), c.version);
  }
  EXPECT_EQ(rights->requests(), 2);
}

}  // namespace
}  // namespace tarnwick::testing
