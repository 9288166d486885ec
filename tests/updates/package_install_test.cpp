#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/install_location.h"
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
    std::filesystem::create_directories(bundle);
    std::ofstream(bundle / "version.txt") << "old";
  }
  TempDir folder;
  std::filesystem::path bundle = folder.path() / "Applications" / "TarnWick.app";
  std::shared_ptr<platform::StandInAdminRights> rights =
      std::make_shared<platform::StandInAdminRights>();
  platform::InstallLocation location{bundle, rights};
};

TEST_F(PackageInstallTest, EntriesLeavingTheFolderAreRefusedAndTheOldBundleStays) {
  struct Case {
    std::string name;
    TarEntry entry;
    std::string error;
  };
  const Case cases[] = {
      {"absolute path",
       {Kind::File, "/tmp/tarnwick-escape", "x"},
       "the package entry `/tmp/tarnwick-escape` leaves its folder"},
      {"climbing path",
       {Kind::File, "TarnWick.app/../../escape", "x"},
       "the package entry `TarnWick.app/../../escape` leaves its folder"},
      {"absolute link",
       {Kind::Symlink, "TarnWick.app/link", "/etc"},
       "the package link `TarnWick.app/link` leads outside its folder"},
      {"climbing link",
       {Kind::Symlink, "TarnWick.app/link", "../../x"},
       "the package link `TarnWick.app/link` leads outside its folder"},
      {"climbing hard link",
       {Kind::Hardlink, "TarnWick.app/link", "../x"},
       "the package link `TarnWick.app/link` leads outside its folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto package = make_tar_gz({{Kind::Folder, "TarnWick.app/", ""},
                                      {Kind::File, "TarnWick.app/version.txt", "new"},
                                      c.entry});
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
  const auto package =
      make_tar_gz({{Kind::Folder, "TarnWick.app/", ""},
                   {Kind::Folder, "TarnWick.app/lib/", ""},
                   {Kind::File, "TarnWick.app/lib/real", "new"},
                   {Kind::Symlink, "TarnWick.app/current", "lib/real"},
                   {Kind::Hardlink, "TarnWick.app/copy", "TarnWick.app/lib/real"}});
  ASSERT_TRUE(location.install(bytes_of(package)));
  EXPECT_EQ(read_file(bundle / "current"), "new");
  EXPECT_EQ(read_file(bundle / "copy"), "new");
  EXPECT_FALSE(std::filesystem::exists(bundle / "version.txt"));
}

TEST_F(PackageInstallTest, ARefusedMoveAsksForAdministratorRights) {
  const auto package = make_tar_gz(
      {{Kind::Folder, "TarnWick.app/", ""}, {Kind::File, "TarnWick.app/version.txt", "new"}});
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
