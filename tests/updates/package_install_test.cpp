/*
 * Tests platform::InstallLocation directly, without the app. Each test starts from a marked bundle
 * of OLD_VERSION under a temporary folder, then calls install with a gzip tar package and a
 * request naming the version and channel. Install unpacks into a staging folder beside the bundle
 * and checks its entries, links, modes, size limits and marker, and the new program's --version
 * and --release-channel answers. Only then does it move the new bundle over the old one, asking
 * the shared rights object when the move is refused. A refused package must leave the old bundle
 * byte-identical and still starting, with nothing left beside it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stop_token>

#include "platform/app_bundle.h"
#include "platform/install_location.h"
#include "platform/program_version.h"
#include "support/app_bundle.h"
#include "support/left_running_helpers.h"
#include "support/tar_gz.h"
#include "support/temp_dir.h"

namespace tarnwick::testing {
namespace {

using Kind = TarEntry::Kind;

constexpr std::string_view OLD_VERSION = "0.5.6";
constexpr std::string_view NEW_VERSION = "0.6.0";

// Reads the whole file into a string, so a file's contents can be compared exactly.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A byte view of the string's data; it stays valid only while the string lives.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A link that climbs out through `helper -> .`: each `helper/` stays in place, each `..` climbs.
std::string climb_through(std::string_view helper, std::string_view start, std::string_view end) {
  // With helper y, where y links to ".", the path is "y/" twelve times, then "../" thirteen times.
  // Read as text it rises only one level, but when the links are followed each y/ is the same
  // folder, so all thirteen climbs rise for real.
  std::string path(start);
  for (int i = 0; i < 12; ++i) path += std::string(helper) + "/";
  for (int i = 0; i < 13; ++i) path += "../";
  return path + std::string(end);
}

class PackageInstallTest : public ::testing::Test {
 protected:
  // Every test starts from a marked, runnable bundle of OLD_VERSION at opt/TarnWick.
  PackageInstallTest() { make_bundle(bundle, OLD_VERSION); }
  // A runnable bundle of NEW_VERSION with `entries` after it.
  static std::string package_of(std::vector<TarEntry> entries) {
    // The extra entries come after every bundle entry, including the program, which is the last
    // one, so they unpack last.
    auto all = bundle_entries(NEW_VERSION);
    all.insert(all.end(), entries.begin(), entries.end());
    return make_tar_gz(all);
  }
  // The request names the stable channel, so a program that reports any other channel is refused.
  static platform::InstallRequest request() {
    return {.version = std::string(NEW_VERSION), .channel = "stable"};
  }
  // The old bundle is byte for byte what it was, still starts, and nothing lies beside it.
  void expect_old_bundle_kept(const std::map<std::string, std::string>& before) {
    // Compares the whole bundle against the snapshot taken before the install.
    EXPECT_EQ(snapshot(bundle), before);
    // Runs the old program with a ten-second limit and expects it to print "TarnWick 0.5.6".
    EXPECT_EQ(platform::program_version(platform::bundle_program(bundle), std::chrono::seconds(10)),
              "TarnWick " + std::string(OLD_VERSION));
    // Exactly one entry beside the bundle, the bundle itself, so no staging or backup folder was
    // left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(bundle.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
  }
  TempDir folder;
  std::filesystem::path bundle = folder.path() / "opt" / "TarnWick";
  // Shared with the location, so tests can set its answer and count the requests it received.
  std::shared_ptr<platform::StandInAdminRights> rights =
      std::make_shared<platform::StandInAdminRights>();
  platform::InstallLocation location{bundle, rights};
};

TEST_F(PackageInstallTest, RefusedPackagesLeaveTheOldBundleAsItWasAndStarting) {
  struct Case {
    std::string name;
    std::string package;
    std::string error;
  };
  // Replaces the content and mode of the program, the last bundle entry, keeping everything else
  // runnable.
  const auto program = [](std::string text, unsigned mode = 0755) {
    auto entries = bundle_entries(NEW_VERSION);
    entries.back().content = std::move(text);
    entries.back().mode = mode;
    return make_tar_gz(entries);
  };
  // A minimal bundle whose program is a symlink, with the helper y linking to "." placed before or
  // after it, so the link check cannot depend on whether the helper exists yet when the program
  // link is unpacked.
  const auto with_program_link = [](std::string target, bool helper_first) {
    std::vector<TarEntry> entries = {{Kind::Folder, "TarnWick/", ""},
                                     {Kind::File, "TarnWick/.bundle", "com.brisendal.tarnwick\n"},
                                     {Kind::Folder, "TarnWick/bin/", ""}};
    const TarEntry helper{Kind::Symlink, "TarnWick/y", "."};
    const TarEntry link{Kind::Symlink, "TarnWick/bin/tarnwick", std::move(target)};
    entries.push_back(helper_first ? helper : link);
    entries.push_back(helper_first ? link : helper);
    return make_tar_gz(entries);
  };
  // Starts from TarnWick/p, so the textual reading already leaves the bundle by one level, and the
  // real one by thirteen.
  const auto escape = climb_through("y", "", "");
  // The leading "../" starts from TarnWick/bin; followed through y, the climbs pass the bundle and
  // the path ends at bin/sh outside it.
  const auto to_shell = climb_through("y", "../", "bin/sh");
  const Case cases[] = {
      {"absolute path", package_of({{Kind::File, "/tmp/tarnwick-escape", "x"}}),
       "the package entry `/tmp/tarnwick-escape` leaves its folder"},
      {"climbing path", package_of({{Kind::File, "TarnWick/../../escape", "x"}}),
       "the package entry `TarnWick/../../escape` leaves its folder"},
      {"absolute link", package_of({{Kind::Symlink, "TarnWick/link", "/etc"}}),
       "the package link `TarnWick/link` leads outside its folder"},
      {"climbing link", package_of({{Kind::Symlink, "TarnWick/link", "../../x"}}),
       "the package link `TarnWick/link` leads outside its folder"},
      {"link to the folder beside the bundle", package_of({{Kind::Symlink, "TarnWick/link", ".."}}),
       "the package link `TarnWick/link` leads outside its folder"},
      {"climbing hard link", package_of({{Kind::Hardlink, "TarnWick/link", "../x"}}),
       "the package link `TarnWick/link` leads outside its folder"},
      {"link climbing through a helper link unpacked before it",
       package_of({{Kind::Symlink, "TarnWick/y", "."}, {Kind::Symlink, "TarnWick/p", escape}}),
       "the package link `TarnWick/p` leads outside its folder"},
      {"link climbing through a helper link unpacked after it",
       package_of({{Kind::Symlink, "TarnWick/p", escape}, {Kind::Symlink, "TarnWick/y", "."}}),
       "the package link `TarnWick/p` leads outside its folder"},
      {"program linked to the system shell through a helper link before it",
       with_program_link(to_shell, true),
       "the package link `TarnWick/bin/tarnwick` leads outside its folder"},
      {"program linked to the system shell through a helper link after it",
       with_program_link(to_shell, false),
       "the package link `TarnWick/bin/tarnwick` leads outside its folder"},
      {"hard link to a link read from another folder",
       package_of({{Kind::Folder, "TarnWick/sub/", ""},
                   {Kind::Symlink, "TarnWick/sub/l", ".."},
                   {Kind::Hardlink, "TarnWick/h", "TarnWick/sub/l"}}),
       "the package link `TarnWick/h` leads outside its folder"},
      {"entry written over a link",
       package_of({{Kind::Folder, "TarnWick/sub/", ""},
                   {Kind::Symlink, "TarnWick/b", "sub"},
                   {Kind::Symlink, "TarnWick/b", "."}}),
       "the package entry `TarnWick/b` appears twice"},
      {"the marker alone",
       make_tar_gz({{Kind::Folder, "TarnWick/", ""},
                    {Kind::File, "TarnWick/.bundle", "com.brisendal.tarnwick\n"}}),
       "the package's bin/tarnwick is not a program that can run"},
      {"a program nobody may run", program("#!/bin/sh\necho 0.6.0\n", 0644),
       "the package's bin/tarnwick is not a program that can run"},
      {"a program that is a link inside the bundle",
       make_tar_gz({{Kind::Folder, "TarnWick/", ""},
                    {Kind::File, "TarnWick/.bundle", "com.brisendal.tarnwick\n"},
                    {Kind::File, "TarnWick/real", "#!/bin/sh\necho 0.6.0\n"},
                    {Kind::Folder, "TarnWick/bin/", ""},
                    {Kind::Symlink, "TarnWick/bin/tarnwick", "../real"}}),
       "the package's bin/tarnwick is not a program that can run"},
      {"a program of another version", program("#!/bin/sh\necho TarnWick 0.5.9\n"),
       "the package's bin/tarnwick is version `TarnWick 0.5.9`, not the update's 0.6.0"},
      {"a program that fails", program("#!/bin/sh\nexit 3\n"),
       "the package's bin/tarnwick does not answer --version: it ended with a failure"},
      {"a program that says nothing", program("#!/bin/sh\n"),
       "the package's bin/tarnwick does not answer --version: it printed nothing"},
      // A developer build may carry any version: only its channel tells it apart.
      {"a developer build of the update's version", program(program_script(NEW_VERSION, "dev")),
       "the package's bin/tarnwick follows the release channel `dev`, not the update's stable"},
      {"a beta build of the update's version", program(program_script(NEW_VERSION, "beta")),
       "the package's bin/tarnwick follows the release channel `beta`, not the update's stable"},
      {"a program that does not say its channel",
       program("#!/bin/sh\n[ \"$1\" = --version ] || exit 2\necho TarnWick 0.6.0\n"),
       "the package's bin/tarnwick does not answer --release-channel: it printed nothing"},
      // Nothing but the two lines a build prints: which channel a longer answer names is anyone's
      // guess.
      {"a channel answer followed by another",
       program("#!/bin/sh\necho TarnWick 0.6.0\n"
               "echo stable\necho beta\n"),
       "the package's bin/tarnwick answers more than its version and release channel: "
       "`stable\\x0abeta`"},
      {"a blank line after the answer",
       program("#!/bin/sh\necho TarnWick 0.6.0\necho stable\necho\n"),
       "the package's bin/tarnwick answers more than its version and release channel: "
       "`stable\\x0a`"},
      // What the program printed is quoted byte for byte, and only so much of it.
      {"control bytes in the version",
       program("#!/bin/sh\nprintf 'TarnWick 0.6.0\\033[2J\\a\\r\\n'\necho stable\n"),
       "the package's bin/tarnwick is version `TarnWick 0.6.0\\x1b[2J\\x07\\x0d`, not the update's "
       "0.6.0"},
      {"control bytes, quote marks and other scripts in the channel",
       program("#!/bin/sh\necho TarnWick 0.6.0\nprintf 'st`a\\\\ble\\033]0;ø\\a\\n'\n"),
       "the package's bin/tarnwick follows the release channel "
       "`st\\x60a\\x5cble\\x1b]0;\\xc3\\xb8\\x07`, not the update's stable"},
      {"a version line past the quoted length",
       program("#!/bin/sh\necho TarnWick " + std::string(200, '9') + "\necho stable\n"),
       "the package's bin/tarnwick is version `TarnWick " + std::string(71, '9') +
           "…`, not the update's 0.6.0"},
      {"an uncompressed archive", make_tar_gz(bundle_entries(NEW_VERSION), TarCompression::None),
       "the package is not a gzip-compressed tar archive"},
      {"not an archive", "TarnWick 0.6.0", "the package is not a gzip-compressed tar archive"},
  };
  // One snapshot, taken before any case; every refused case must leave the bundle exactly like it.
  const auto before = snapshot(bundle);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto installed = location.install(bytes_of(c.package), request());
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), c.error);
    expect_old_bundle_kept(before);
    // The absolute-path entry was never written outside the temporary folder.
    EXPECT_FALSE(std::filesystem::exists("/tmp/tarnwick-escape"));
  }
}

// The check runs the new program, which may start helpers that leave its process group: none is
// left running once the check is done, whether the program is installed or refused.
TEST_F(PackageInstallTest, TheCheckEndsEverythingTheNewProgramStarted) {
  struct Case {
    std::string name;
    std::string answer;
    bool installed;
  };
  const Case cases[] = {
      {"the update's program", "echo TarnWick 0.6.0\necho stable\n", true},
      {"a program of another version", "echo TarnWick 0.5.9\necho stable\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so helpers from one case are not counted in the next.
    const LeftRunningHelpers helpers(folder.path() / "helpers" / c.name);
    auto entries = bundle_entries(NEW_VERSION);
    // The lines that start helpers run before the version answer, so helpers are running whether
    // the answer is accepted or refused.
    entries.back().content = "#!/bin/sh\n" + helpers.start_lines() + c.answer;
    const auto installed = location.install(bytes_of(make_tar_gz(entries)), request());
    EXPECT_EQ(installed.has_value(), c.installed) << (installed ? "" : installed.error());
    // Nothing the program started is still running, whichever way the check ended.
    EXPECT_EQ(helpers.running(), 0);
  }
}

TEST_F(PackageInstallTest, PackagesPastTheLimitsOrTheFreeSpaceAreRefusedBeforeUnpacking) {
  constexpr std::uint64_t MIB = 1024 * 1024;
  struct Case {
    std::string name;
    platform::UnpackLimits limits;
    std::optional<std::uint64_t> free_space;
    std::vector<TarEntry> extra;
    std::string error;
  };
  // Twenty one-byte files, together with the bundle's own entries, exceed an entry cap of 10.
  std::vector<TarEntry> many_files;
  for (int i = 0; i < 20; ++i)
    many_files.push_back({Kind::File, "TarnWick/f" + std::to_string(i), "x"});
  // The last field repeats the content: 4096 × 512 is 2 MiB for a single file, and 4096 × 200 is
  // about 0.8 MiB each, so only the pair, at about 1.6 MiB, passes 1 MiB. With 1024 bytes free the
  // message rounds to 0 MiB free against 1 MiB needed.
  const Case cases[] = {
      {"one file past the size cap",
       {.max_bytes = MIB, .max_entries = 100},
       std::nullopt,
       {{Kind::File, "TarnWick/big", std::string(4096, '\0'), 0644, 512}},
       "the package unpacks to more than 1 MiB"},
      {"files adding up past the size cap",
       {.max_bytes = MIB, .max_entries = 100},
       std::nullopt,
       {{Kind::File, "TarnWick/a", std::string(4096, 'a'), 0644, 200},
        {Kind::File, "TarnWick/b", std::string(4096, 'b'), 0644, 200}},
       "the package unpacks to more than 1 MiB"},
      {"past the entry cap",
       {.max_bytes = MIB, .max_entries = 10},
       std::nullopt,
       many_files,
       "the package holds more than 10 entries"},
      {"more than the free space",
       {},
       1024,
       {},
       "not enough free space next to " + bundle.string() +
           ": the update needs 1 MiB, 0 MiB are free"},
  };
  const auto before = snapshot(bundle);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh location per case, on the same bundle and rights object but with this case's limits.
    platform::InstallLocation limited{bundle, rights, c.limits};
    // Free space is faked only in the case that sets it; the other cases fail on the limits first.
    if (c.free_space) limited.set_free_space_for_testing(*c.free_space);
    const auto installed = limited.install(bytes_of(package_of(c.extra)), request());
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), c.error);
    expect_old_bundle_kept(before);
  }
}

TEST_F(PackageInstallTest, LinksInsideTheBundleAreKeptWhateverTheirOrder) {
  // The links come before and after their targets; one chains through y and lib/.., one dangles,
  // and one is a hard link to a file. All of them are kept.
  const auto package = package_of({{Kind::Symlink, "TarnWick/later", "lib/real"},
                                   {Kind::Symlink, "TarnWick/chain", "y/y/lib/../lib/real"},
                                   {Kind::Folder, "TarnWick/lib/", ""},
                                   {Kind::File, "TarnWick/lib/real", "new"},
                                   {Kind::Symlink, "TarnWick/current", "lib/real"},
                                   {Kind::Symlink, "TarnWick/y", "."},
                                   {Kind::Symlink, "TarnWick/dangling", "lib/missing"},
                                   {Kind::Hardlink, "TarnWick/copy", "TarnWick/lib/real"}});
  const auto installed = location.install(bytes_of(package), request());
  ASSERT_TRUE(installed) << installed.error();
  for (const auto* name : {"later", "chain", "current", "copy"}) {
    // Reading through each link reaches lib/real, so every link resolved inside the new bundle.
    EXPECT_EQ(read_file(bundle / name), "new") << name;
  }
  EXPECT_EQ(read_file(bundle / "version.txt"), NEW_VERSION);
}

TEST_F(PackageInstallTest, ModesAreOnlyPlainFilesProgramsAndFolders) {
  const auto package = package_of({{Kind::Folder, "TarnWick/open/", "", 0777},
                                   {Kind::File, "TarnWick/open/setuid", "x", 04777},
                                   {Kind::File, "TarnWick/open/setgid", "x", 02755},
                                   {Kind::File, "TarnWick/open/shared", "x", 0666},
                                   {Kind::File, "TarnWick/open/private", "x", 0600}});
  ASSERT_TRUE(location.install(bytes_of(package), request()));
  const auto mode_of = [&](const std::string& name) {
    // lstat does not follow links, and masking with 07777 keeps the setuid and setgid bits, so the
    // test can see that they were dropped.
    struct stat info {};
    EXPECT_EQ(::lstat((bundle / name).c_str(), &info), 0) << name;
    return info.st_mode & 07777;
  };
  // Folders become 0755, files with any execute bit become 0755 without setuid or setgid, and
  // every other file becomes 0644, even 0600.
  EXPECT_EQ(mode_of("open"), 0755u);
  EXPECT_EQ(mode_of("open/setuid"), 0755u);
  EXPECT_EQ(mode_of("open/setgid"), 0755u);
  EXPECT_EQ(mode_of("open/shared"), 0644u);
  EXPECT_EQ(mode_of("open/private"), 0644u);
}

TEST_F(PackageInstallTest, OnlyAMarkedBundleIsReplaced) {
  const auto package = make_tar_gz(bundle_entries(NEW_VERSION));
  // A loose program among the user's files, a bundle of another program, an unreadable executable.
  const auto loose = folder.path() / "bin";
  std::filesystem::create_directories(loose);
  std::ofstream(loose / "tarnwick") << "old";
  std::ofstream(loose / "my-notes.txt") << "notes";
  std::ofstream(loose / "other-tool") << "tool";
  const auto other = folder.path() / "Other";
  std::filesystem::create_directories(other);
  std::ofstream(other / ".bundle") << "com.example.other\n";
  // The empty path is also tried, besides the loose program folder and a folder marked for another
  // program.
  for (const auto& place : {loose, other, std::filesystem::path()}) {
    SCOPED_TRACE(place.string());
    const auto before = snapshot(folder.path());
    platform::InstallLocation elsewhere{place, rights};
    // Each of these places is reported as not a bundle before any install is tried.
    EXPECT_EQ(elsewhere.installable(), std::unexpected(std::string(platform::NOT_IN_A_BUNDLE)));
    const auto installed = elsewhere.install(bytes_of(package), request());
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), platform::NOT_IN_A_BUNDLE);
    // The snapshot covers the whole temporary folder, bundle included, so nothing anywhere
    // changed.
    EXPECT_EQ(snapshot(folder.path()), before);
  }
  EXPECT_EQ(read_file(loose / "my-notes.txt"), "notes");

  EXPECT_TRUE(location.installable());
  ASSERT_TRUE(location.install(bytes_of(package), request()));
  EXPECT_EQ(read_file(bundle / "version.txt"), NEW_VERSION);
  // The installed bundle is still one, so the next update may replace it too.
  EXPECT_TRUE(location.installable());
}

TEST_F(PackageInstallTest, APackageWithoutTheMarkerIsRefused) {
  for (const auto& marker : {std::string(), std::string("com.example.other\n")}) {
    SCOPED_TRACE(marker);
    auto entries = bundle_entries(NEW_VERSION);
    std::erase_if(entries, [](const TarEntry& entry) { return entry.path == "TarnWick/.bundle"; });
    // The empty marker case drops the marker entirely; the other writes a marker with foreign
    // content.
    if (!marker.empty()) entries.push_back({Kind::File, "TarnWick/.bundle", marker});
    const auto installed = location.install(bytes_of(make_tar_gz(entries)), request());
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), "the package does not hold a TarnWick application folder");
    EXPECT_EQ(read_file(bundle / "version.txt"), OLD_VERSION);
  }
}

TEST_F(PackageInstallTest, ARefusedMoveAsksForAdministratorRights) {
  const auto package = package_of({});
  struct Case {
    platform::StandInAdminRights::Answer answer;
    std::string_view version;
    bool installed;
  };
  for (const auto& c : {Case{platform::StandInAdminRights::Answer::Refuse, OLD_VERSION, false},
                        Case{platform::StandInAdminRights::Answer::Allow, NEW_VERSION, true}}) {
    rights->set_answer(c.answer);
    // Forces the next move to fail with EACCES, which sends the install to the rights object: a
    // refusal keeps the old bundle, and permission lets the move complete.
    location.fail_next_move_for_testing(EACCES);
    EXPECT_EQ(location.install(bytes_of(package), request()).has_value(), c.installed);
    EXPECT_EQ(read_file(bundle / "version.txt"), c.version);
  }
  // One request per install, in both the refused and the allowed case.
  EXPECT_EQ(rights->requests(), 2);
}

TEST_F(PackageInstallTest, ProgressAddsUpToThePackageThenTheUnpackingIsReported) {
  const auto package = package_of({{Kind::File, "TarnWick/data", "compressible ", 0644, 200'000}});
  std::uint64_t consumed = 0;
  int unpacked = 0;
  auto with_progress = request();
  // Counts bytes of the package read, not bytes unpacked; all of them must arrive before
  // on_unpacked, so the total equals the package size.
  with_progress.on_progress = [&](std::uint64_t bytes) {
    EXPECT_EQ(unpacked, 0);
    consumed += bytes;
  };
  with_progress.on_unpacked = [&] { ++unpacked; };
  ASSERT_TRUE(location.install(bytes_of(package), with_progress));
  EXPECT_EQ(consumed, package.size());
  // The unpacking is reported exactly once, after all the progress.
  EXPECT_EQ(unpacked, 1);
}

TEST_F(PackageInstallTest, ASecondInstallWhileOneRunsAndAStoppedInstallChangeNothing) {
  const auto package = package_of({{Kind::File, "TarnWick/data", "compressible ", 0644, 200'000}});
  const auto before = snapshot(bundle);
  std::optional<std::expected<void, std::string>> second;
  auto first = request();
  first.on_progress = [&](std::uint64_t) {
    // Starts a second install on the same location from inside the first one's progress callback,
    // only once, while the first is certainly running.
    if (!second) second = location.install(bytes_of(package), request());
  };
  std::stop_source stop;
  first.stop = stop.get_token();
  // Asking to stop right after the unpacking makes the first install end before it moves anything.
  first.on_unpacked = [&] { stop.request_stop(); };
  EXPECT_EQ(location.install(bytes_of(package), first),
            std::unexpected(std::string("the install was cancelled")));
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, std::unexpected(std::string("another update is being installed")));
  expect_old_bundle_kept(before);
  // Neither left the location busy.
  EXPECT_TRUE(location.install(bytes_of(package), request()));
}

TEST_F(PackageInstallTest, LeftoverStagingFoldersOfThisBundleAreRemovedUnlessAnInstallHoldsThem) {
  const auto beside = bundle.parent_path();
  // An unlocked staging folder of this bundle, with a half-written program left inside it.
  const auto leftover = beside / ".TarnWick.incoming-0a1b2c3d";
  const auto held = beside / ".TarnWick.incoming-77777777";
  std::filesystem::create_directories(leftover / "TarnWick" / "bin");
  std::ofstream(leftover / "TarnWick" / "bin" / "tarnwick") << "half";
  std::filesystem::create_directories(held);
  // Not this bundle's staging: another folder's, a look-alike, the user's own.
  const std::vector<std::filesystem::path> others = {
      beside / ".Other.incoming-0a1b2c3d", beside / ".TarnWick.incoming-notours",
      beside / ".TarnWick.incoming-0a1b2c3d4", beside / "TarnWick.incoming-0a1b2c3d"};
  // The one with another bundle's name, the one whose suffix is not eight hex digits, the one with
  // nine digits, and the one without the leading dot are none of this bundle's staging, so all of
  // them must survive.
  for (const auto& other : others) std::filesystem::create_directories(other);
  // A running install holds its folder locked.
  const int held_fd = ::open(held.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held_fd, 0);
  // An exclusive flock on the folder stands for an install that is still running.
  ASSERT_EQ(::flock(held_fd, LOCK_EX), 0);

  // Removes the unlocked leftover but skips the locked folder and never touches the bundle.
  location.remove_leftover_staging();
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(held));
  for (const auto& other : others) EXPECT_TRUE(std::filesystem::exists(other)) << other;
  EXPECT_EQ(read_file(bundle / "version.txt"), OLD_VERSION);

  ::close(held_fd);
  // Once the descriptor is closed the lock is gone, so the same folder now counts as a leftover
  // and is removed.
  location.remove_leftover_staging();
  EXPECT_FALSE(std::filesystem::exists(held));
}

}  // namespace
}  // namespace tarnwick::testing
