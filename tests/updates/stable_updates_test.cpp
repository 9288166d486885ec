#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "config/updates.h"
#include "config/version.h"
#include "updates/update_fixture.h"

namespace tarnwick::testing {
namespace {

using Json = nlohmann::json;

constexpr std::string_view STABLE_MANIFEST = "/stable/latest.json";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::expected<Json, std::string> failure(std::string text) {
  return std::unexpected(std::move(text));
}

// The main window's own flow: the shell's updater operations on the stable manifest.
class StableUpdatesTest : public UpdateFixture {
 protected:
  // The progress that the calling window ("main") was sent, checked for its shape: "Started" with
  // the total, then "Progress" chunks adding up to it, then "Finished".
  void expect_progress_of(std::string_view event, std::size_t total) {
    const auto events = progress(event);
    ASSERT_GE(events.size(), 3u) << event;
    EXPECT_EQ(events.front(), Json({{"event", "Started"}, {"data", {{"contentLength", total}}}}));
    std::size_t done = 0;
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      ASSERT_EQ(events[i]["event"], "Progress");
      done += events[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(done, total);
    EXPECT_EQ(events.back(), Json({{"event", "Finished"}}));
    for (const auto& sent : test.pages().events_named(event)) EXPECT_EQ(sent.target, "main");
  }
};

TEST_F(StableUpdatesTest, CheckDownloadAndInstallReplaceTheBundle) {
  const auto package = bundle_package("0.6.0");
  host.serve(std::string(STABLE_MANIFEST), {.status = 204});
  EXPECT_EQ(test.invoke("updater:check"), Json(nullptr));
  EXPECT_EQ(test.invoke("updater:download"), failure("no update was found to download"));

  publish(STABLE_MANIFEST, "0.6.0", package);
  const auto found = test.invoke("updater:check");
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ((*found)["version"], "0.6.0");
  EXPECT_EQ((*found)["currentVersion"], std::string(config::version()));
  EXPECT_EQ(test.invoke("updater:install"), failure("no downloaded update to install"));

  ASSERT_EQ(test.invoke("updater:check"), found);
  ASSERT_EQ(test.invoke("updater:download"), Json(nullptr));
  expect_progress_of("updater:download-progress", package.size());
  ASSERT_EQ(test.invoke("updater:install"), Json(nullptr));
  expect_progress_of("updater:install-progress", package.size());
  EXPECT_EQ(read_file(test.installed_bundle() / "version.txt"), "0.6.0");
  EXPECT_EQ(test.invoke("updater:install"), failure("no downloaded update to install"));
}

TEST_F(StableUpdatesTest, DownloadAndInstallDoesBothInOneCall) {
  const auto package = bundle_package("0.6.0");
  publish(STABLE_MANIFEST, "0.6.0", package);
  ASSERT_TRUE(test.invoke("updater:check"));
  ASSERT_EQ(test.invoke("updater:download_and_install"), Json(nullptr));
  expect_progress_of("updater:download-progress", package.size());
  expect_progress_of("updater:install-progress", package.size());
  EXPECT_EQ(read_file(test.installed_bundle() / "version.txt"), "0.6.0");
}

// A check that finds a newer build while the package of the older one is on its way: the older
// package is dropped, so only the build the menu names can be installed.
TEST_F(StableUpdatesTest, ADownloadWhoseUpdateWasReplacedMeanwhileIsDropped) {
  const auto older = bundle_package("0.6.0");
  publish(STABLE_MANIFEST, "0.6.0", older);
  ASSERT_TRUE(test.invoke("updater:check"));
  host.hold(std::string(PACKAGE_PATH));
  auto download = std::async(std::launch::async, [&] { return test.invoke("updater:download"); });
  ASSERT_TRUE(host.wait_until_held());
  host.serve(std::string(STABLE_MANIFEST),
             {.status = 200, .body = manifest("0.7.0", bundle_package("0.7.0")).dump()});
  ASSERT_EQ((*test.invoke("updater:check"))["version"], "0.7.0");
  host.release();
  EXPECT_EQ(download.get(),
            failure("the update changed while its package was downloading; check again"));
  EXPECT_EQ(test.invoke("updater:install"), failure("no downloaded update to install"));
  EXPECT_FALSE(std::filesystem::exists(test.installed_bundle() / "version.txt"));
}

// A newer manifest naming the older build's package, signed as it is: the package is not the
// version the menu offers, so it is not installed.
TEST_F(StableUpdatesTest, APackageOfAnotherVersionThanTheUpdateIsNotInstalled) {
  publish(STABLE_MANIFEST, "0.7.0", bundle_package("0.6.0"));
  ASSERT_EQ((*test.invoke("updater:check"))["version"], "0.7.0");
  ASSERT_EQ(test.invoke("updater:download"), Json(nullptr));
  EXPECT_EQ(
      test.invoke("updater:install"),
      failure("the package's bin/tarnwick is version `TarnWick 0.6.0`, not the update's 0.7.0"));
  EXPECT_FALSE(std::filesystem::exists(test.installed_bundle() / "version.txt"));
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(test.installed_bundle().parent_path()),
                    std::filesystem::directory_iterator()),
      1);
}

// The install unpacks off the main thread: a 200 MB bundle (a small, compressible package) is
// unpacked while the windows' calls keep being answered at once.
TEST_F(StableUpdatesTest, TheAppAnswersWhileALargeBundleIsInstalled) {
  auto entries = bundle_entries("0.6.0");
  entries.push_back(
      {TarEntry::Kind::File, "TarnWick/share/data.bin", std::string(1024 * 1024, 'w'), 0644, 200});
  const auto package = make_tar_gz(entries);
  ASSERT_LT(package.size(), 2u * 1024 * 1024);
  publish(STABLE_MANIFEST, "0.6.0", package);
  ASSERT_TRUE(test.invoke("updater:check"));
  ASSERT_EQ(test.invoke("updater:download"), Json(nullptr));

  auto install = std::async(std::launch::async, [&] { return test.invoke("updater:install"); });
  ASSERT_TRUE(test.pages().wait_for("updater:install-progress", 1, std::chrono::seconds(60)));
  int answered_while_installing = 0;
  auto slowest = std::chrono::steady_clock::duration::zero();
  // Asked again and again until the install ends, a little apart.
  while (install.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(test.invoke("updater:installable"));
    slowest = std::max(slowest, std::chrono::steady_clock::now() - asked);
    if (install.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++answered_while_installing;
    }
  }
  EXPECT_EQ(install.get(), Json(nullptr));
  EXPECT_GE(answered_while_installing, 1);
  EXPECT_LT(slowest, std::chrono::seconds(1));
  EXPECT_EQ(std::filesystem::file_size(test.installed_bundle() / "share" / "data.bin"),
            200u * 1024 * 1024);
}

}  // namespace
}  // namespace tarnwick::testing
