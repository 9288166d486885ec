/*
 * Tests the beta update commands through the UpdateFixture's headless app and its fake update
 * host. check_beta_update reads the manifest and answers the newer version or null.
 * download_beta_update fetches and verifies the package while sending progress events to the
 * pages. install_beta_update unpacks the package over the installed bundle. The three commands
 * share one pending update and one busy flag, so they must run in the order check, download,
 * install. The tests assert what each step leaves for the next: a failure either keeps or drops
 * the pending update, and a refused install leaves the old bundle as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "config/version.h"
#include "crypto/base64.h"
#include "platform/app_bundle.h"
#include "updates/update_fixture.h"

namespace tarnwick::testing {
namespace {

using Json = nlohmann::json;

// Builds the error alternative, so the expected answer compares directly with the std::expected
// that invoke returns.
std::expected<Json, std::string> failure(std::string text) {
  return std::unexpected(std::move(text));
}

// Reads the whole file into a string, so a file's contents can be compared exactly.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class BetaUpdatesTest : public UpdateFixture {};

TEST_F(BetaUpdatesTest, ChecksReadTheManifestAsWritten) {
  // The check accepts a package under either key, and when it finds neither, its error lists both
  // keys in this order.
  const std::string key(updates::PLATFORM_KEYS[0]);
  const std::string plain_key(updates::PLATFORM_KEYS[1]);
  // Builds a package entry that points at the fake host; the check answers a version with any
  // signature string in it, because the signature is verified only by the download.
  const auto entry = [&] { return Json{{"url", host.base_url() + "/p"}, {"signature", "c2ln"}}; };
  struct Case {
    std::string name;
    int status;
    Json body;
    std::expected<Json, std::string> answer;
  };
  // A 204, or a version not newer than the running one, answers null; 0.5.6-beta.1 also counts as
  // not newer. A leading v is stripped, even when doubled. "name" is used when "version" is
  // missing. Every manifest error comes back prefixed with "failed to check beta update:".
  const Case cases[] = {
      {"no content", 204, nullptr, Json(nullptr)},
      {"same version",
       200,
       {{"version", std::string(config::version())}, {"url", "u"}, {"signature", "s"}},
       Json(nullptr)},
      {"older version",
       200,
       {{"version", "0.5.5"}, {"url", "u"}, {"signature", "s"}},
       Json(nullptr)},
      {"pre-release of the same",
       200,
       {{"version", "0.5.6-beta.1"}, {"url", "u"}, {"signature", "s"}},
       Json(nullptr)},
      {"leading v",
       200,
       {{"version", "vv0.6.0"}, {"platforms", {{key, entry()}}}},
       Json{{"version", "0.6.0"}}},
      {"name for version",
       200,
       {{"name", "v0.6.0"}, {"url", "u"}, {"signature", "s"}},
       Json{{"version", "0.6.0"}}},
      {"plain platform key",
       200,
       {{"version", "0.6.0"}, {"platforms", {{plain_key, entry()}}}},
       Json{{"version", "0.6.0"}}},
      {"other system only",
       200,
       {{"version", "0.6.0"}, {"platforms", {{"windows-x86_64", entry()}}}},
       std::unexpected("failed to check beta update: the update manifest has no package for " +
                       key + ", " + plain_key)},
      {"bad pub_date",
       200,
       {{"version", "0.6.0"},
        {"pub_date", "2026-13-01T00:00:00Z"},
        {"url", "u"},
        {"signature", "s"}},
       std::unexpected(std::string("failed to check beta update: the update manifest's `pub_date` "
                                   "`2026-13-01T00:00:00Z` is not an RFC 3339 date"))},
      {"no url",
       200,
       {{"version", "0.6.0"}, {"signature", "s"}},
       std::unexpected(std::string(
           "failed to check beta update: the update manifest without `platforms` has no `url`"))},
      {"server error", 500, nullptr,
       std::unexpected("failed to check beta update: the update host answered 500 for " +
                       host.base_url() + std::string(BETA_MANIFEST))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case serves the same manifest path again, replacing the previous case's answer. A null
    // body is sent as empty text for the 204 and 500 cases.
    host.serve(std::string(BETA_MANIFEST),
               {.status = c.status, .body = c.body.is_null() ? "" : c.body.dump()});
    const auto answer = test.invoke("check_beta_update");
    if (c.answer) {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(*answer, *c.answer);
    } else {
      EXPECT_EQ(answer, failure((c.answer.error())));
    }
  }
}

// The manifest is kept and copied on to the pages; nested thousands deep, any copy of it would
// overflow the stack, so it is refused as it arrives.
TEST_F(BetaUpdatesTest, DeeplyNestedManifestIsRefused) {
  // 100,000 bytes of valid JSON, 50,000 levels deep, tucked into a field the check otherwise has
  // no use for.
  const std::string nested = std::string(50'000, '[') + std::string(50'000, ']');
  host.serve(std::string(BETA_MANIFEST),
             {.status = 200,
              .body = R"({"version":"0.6.0","url":"u","signature":"s","extra":)" + nested + "}"});
  EXPECT_EQ(test.invoke("check_beta_update"),
            failure("failed to check beta update: the update manifest is JSON nested too deeply"));
}

TEST_F(BetaUpdatesTest, DownloadsSendProgressThenFinishedAndInstallReplacesTheBundle) {
  struct Case {
    std::string name;
    bool with_length;
    std::string package;
  };
  const auto package = bundle_package("0.6.0");
  const Case cases[] = {{"with length", true, package}, {"without length", false, package}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the events recorded by the first case, so progress() sees only this case's events.
    test.pages().clear();
    // The last argument decides whether the host sends a content length, which the Started event
    // then carries, or null when it is absent.
    publish(BETA_MANIFEST, "0.6.0", c.package, c.with_length);
    ASSERT_EQ(test.invoke("check_beta_update"), Json({{"version", "0.6.0"}}));
    ASSERT_EQ(test.invoke("download_beta_update"), Json(nullptr));

    const auto events = progress("beta-update:progress");
    // At least three events: Started, one or more Progress events, and Finished.
    ASSERT_GE(events.size(), 3u);
    const Json length = c.with_length ? Json(c.package.size()) : Json(nullptr);
    EXPECT_EQ(events.front(), Json({{"event", "Started"}, {"data", {{"content_length", length}}}}));
    std::size_t received = 0;
    // Every event between the first and the last must be Progress, and their chunk lengths must
    // add up to the package size, so no byte is counted twice or skipped.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      ASSERT_EQ(events[i]["event"], "Progress");
      received += events[i]["data"]["chunk_length"].get<std::size_t>();
    }
    EXPECT_EQ(received, c.package.size());
    EXPECT_EQ(events.back(), Json({{"event", "Finished"}}));

    ASSERT_EQ(test.invoke("install_beta_update"), Json(nullptr));
    EXPECT_EQ(read_file(test.installed_bundle() / "version.txt"), "0.6.0");
    // The install reports its unpacking of the package the same way, under its own name.
    const auto installing = progress("beta-update:install-progress");
    ASSERT_GE(installing.size(), 3u);
    // The install's Started event always carries the package size, even in the case where the
    // download could not know it in advance.
    EXPECT_EQ(installing.front(),
              Json({{"event", "Started"}, {"data", {{"content_length", c.package.size()}}}}));
    EXPECT_EQ(installing.back(), Json({{"event", "Finished"}}));
    // A successful install clears the pending update, so installing again without a new check and
    // download fails.
    EXPECT_EQ(test.invoke("install_beta_update"), failure(("No beta update is pending")));
  }
  // Only the new bundle remains next to the installed one: the old one and the staging are gone.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(test.installed_bundle().parent_path()),
                    std::filesystem::directory_iterator()),
      1);
}

// An empty package sends neither Started nor Progress; only Finished reaches the page.
TEST_F(BetaUpdatesTest, AnEmptyPackageSendsOnlyFinished) {
  publish(BETA_MANIFEST, "0.6.0", "");
  ASSERT_TRUE(test.invoke("check_beta_update"));
  ASSERT_EQ(test.invoke("download_beta_update"), Json(nullptr));
  const std::vector<Json> finished_only = {Json{{"event", "Finished"}}};
  EXPECT_EQ(progress("beta-update:progress"), finished_only);
}

// Each case fails verification only after every byte has arrived, which is why Finished was
// already sent. The pending update then holds no downloaded package.
TEST_F(BetaUpdatesTest, AnUnverifiedPackageFailsAfterFinishedAndIsNotKept) {
  const auto package = bundle_package("0.6.0");
  TempDir other_folder;
  const MinisignKeys other(other_folder.path());
  auto flipped = package;
  // Flips the lowest bit of the middle byte, so the size stays the same while the content no
  // longer matches the signature.
  flipped[flipped.size() / 2] ^= 0x01;
  // Signs the real package, then inserts one character right after "\ntrusted comment: ", which is
  // 1 + 17 = 18 bytes. The altered file is then base64-encoded, as the manifest carries
  // signatures.
  const auto edited_comment = [&] {
    auto file = keys.sign(package);
    const auto at = file.find("\ntrusted comment: ") + 18;
    file.insert(at, "x");
    return crypto::base64::encode_standard(
        {reinterpret_cast<const unsigned char*>(file.data()), file.size()});
  }();
  struct Case {
    std::string name;
    std::string served;
    std::string signature;
    std::string reason;
  };
  const Case cases[] = {
      {"flipped byte", flipped, keys.manifest_signature(package),
       "the signature does not match the package"},
      {"foreign key", package, other.manifest_signature(package),
       "the signature was made with key"},
      {"edited trusted comment", package, edited_comment,
       "the trusted comment of the signature was altered"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test.pages().clear();
    auto body = manifest("0.6.0", package);
    // Replaces only the signature in the first platform key's entry of the manifest that
    // manifest() built.
    body["platforms"][std::string(updates::PLATFORM_KEYS[0])]["signature"] = c.signature;
    host.serve(std::string(BETA_MANIFEST), {.status = 200, .body = body.dump()});
    host.serve(std::string(PACKAGE_PATH), {.status = 200, .body = c.served});
    ASSERT_TRUE(test.invoke("check_beta_update"));
    const auto downloaded = test.invoke("download_beta_update");
    ASSERT_FALSE(downloaded);
    // Compared as a prefix, because the message for the foreign key goes on after the part given
    // here.
    EXPECT_TRUE(downloaded.error().starts_with("failed to download beta update: " + c.reason))
        << downloaded.error();
    EXPECT_EQ(progress("beta-update:progress").back(), Json({{"event", "Finished"}}));
    // This differs from "No beta update is pending": the update the check found is still pending,
    // but no package was kept for it.
    EXPECT_EQ(test.invoke("install_beta_update"), failure(("Beta update has not been downloaded")));
  }
  // No case reached the installed bundle.
  EXPECT_FALSE(std::filesystem::exists(test.installed_bundle() / "version.txt"));
}

TEST_F(BetaUpdatesTest, ASecondCheckWhileOneRunsFailsAtOnce) {
  publish(BETA_MANIFEST, "0.6.0", bundle_package("0.6.0"));
  // The host parks the manifest request, so the first check stays inside its request while holding
  // the busy flag.
  host.hold(std::string(BETA_MANIFEST));
  auto first = std::async(std::launch::async, [&] { return test.invoke("check_beta_update"); });
  // Waiting until the request is actually parked ensures the calls below run while the first check
  // holds the flag, not before it takes it.
  ASSERT_TRUE(host.wait_until_held());
  // Each beta command fails at once instead of waiting for the running one.
  for (const auto* command : {"check_beta_update", "download_beta_update", "install_beta_update"}) {
    EXPECT_EQ(test.invoke(command), failure(("Beta update operation already in progress")))
        << command;
  }
  // The developer channel has a flag of its own.
  EXPECT_EQ(test.invoke("download_dev_update"), failure(("No dev update is pending")));
  // Once released, the first check finishes with its normal answer; the refused calls did not
  // disturb it.
  host.release();
  EXPECT_EQ(first.get(), Json({{"version", "0.6.0"}}));
}

TEST_F(BetaUpdatesTest, ADownloadCutOffMidwayReleasesTheFlagAndKeepsTheUpdate) {
  const auto package = bundle_package("0.6.0");
  publish(BETA_MANIFEST, "0.6.0", package);
  ASSERT_TRUE(test.invoke("check_beta_update"));
  // The host stops sending after half the package, so the download fails partway through.
  host.serve(std::string(PACKAGE_PATH),
             {.status = 200, .body = package, .cut_after = package.size() / 2});
  const auto cut = test.invoke("download_beta_update");
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().starts_with("failed to download beta update: ")) << cut.error();
  // The cut may come before Started or after some Progress events, but the download must never
  // report Finished.
  EXPECT_TRUE(progress("beta-update:progress").empty() ||
              progress("beta-update:progress").back()["event"] != "Finished");

  // A second download succeeds without a new check, which shows the cut kept the pending update
  // and released the busy flag.
  host.serve(std::string(PACKAGE_PATH), {.status = 200, .body = package});
  EXPECT_EQ(test.invoke("download_beta_update"), Json(nullptr));
}

TEST_F(BetaUpdatesTest, ACheckFindingNothingDropsTheDownloadedUpdate) {
  publish(BETA_MANIFEST, "0.6.0", bundle_package("0.6.0"));
  ASSERT_TRUE(test.invoke("check_beta_update"));
  ASSERT_EQ(test.invoke("download_beta_update"), Json(nullptr));
  // A later check that finds nothing clears the pending update, even though its package was
  // already downloaded.
  host.serve(std::string(BETA_MANIFEST), {.status = 204});
  EXPECT_EQ(test.invoke("check_beta_update"), Json(nullptr));
  EXPECT_EQ(test.invoke("download_beta_update"), failure(("No beta update is pending")));
}

TEST_F(BetaUpdatesTest, AFailedInstallDropsTheUpdateAndKeepsTheOldBundle) {
  // Gives the installed bundle a version file, so the test can see that the failed install left it
  // untouched.
  std::filesystem::create_directories(test.installed_bundle());
  std::ofstream(test.installed_bundle() / "version.txt") << "0.5.6";
  // The symlink leads two levels above its own folder. The download and its verification pass, and
  // only the install refuses it while unpacking.
  publish(BETA_MANIFEST, "0.6.0",
          make_tar_gz({{TarEntry::Kind::Folder, "TarnWick/", ""},
                       {TarEntry::Kind::Symlink, "TarnWick/escape", "../../outside"}}));
  ASSERT_TRUE(test.invoke("check_beta_update"));
  ASSERT_EQ(test.invoke("download_beta_update"), Json(nullptr));
  const auto installed = test.invoke("install_beta_update");
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(),
            "failed to install beta update: the package link `TarnWick/escape` leads outside "
            "its folder");
  EXPECT_EQ(read_file(test.installed_bundle() / "version.txt"), "0.5.6");
  // A failed install drops the pending update, so retrying needs a fresh check and download.
  EXPECT_EQ(test.invoke("install_beta_update"), failure(("No beta update is pending")));
}

// A developer build may carry a beta's version; it follows the developer channel all the same, so
// the beta channel does not install it.
TEST_F(BetaUpdatesTest, ADeveloperBuildOfferedAsABetaIsRefusedAndTheBundleKept) {
  std::ofstream(test.installed_bundle() / "version.txt") << "0.5.6";
  // The second argument gives the program the dev channel, while its version looks like a beta.
  publish(BETA_MANIFEST, "0.6.0-beta.1", bundle_package("0.6.0-beta.1", "dev"));
  ASSERT_EQ(test.invoke("check_beta_update"), Json({{"version", "0.6.0-beta.1"}}));
  ASSERT_EQ(test.invoke("download_beta_update"), Json(nullptr));
  EXPECT_EQ(test.invoke("install_beta_update"),
            failure("failed to install beta update: the package's bin/tarnwick follows the release "
                    "channel `dev`, not the update's beta"));
  EXPECT_EQ(read_file(test.installed_bundle() / "version.txt"), "0.5.6");
}

TEST_F(BetaUpdatesTest, ACopyOutsideItsBundleRefusesAndTouchesNothing) {
  // The program copied into a folder of the user's own, beside files that are not ours.
  const auto folder = test.installed_bundle();
  // Without the .bundle marker the folder no longer counts as an application bundle, whatever else
  // it holds.
  std::filesystem::remove(folder / ".bundle");
  std::ofstream(folder / "my-notes.txt") << "notes";
  std::ofstream(folder / "other-tool") << "tool";
  EXPECT_EQ(test.invoke("updater:installable"),
            Json({{"installable", false}, {"reason", platform::NOT_IN_A_BUNDLE}}));

  publish(BETA_MANIFEST, "0.6.0", bundle_package("0.6.0"));
  ASSERT_TRUE(test.invoke("check_beta_update"));
  ASSERT_EQ(test.invoke("download_beta_update"), Json(nullptr));
  EXPECT_EQ(test.invoke("install_beta_update"),
            failure("failed to install beta update: " + std::string(platform::NOT_IN_A_BUNDLE)));
  EXPECT_EQ(read_file(folder / "my-notes.txt"), "notes");
  EXPECT_EQ(read_file(folder / "other-tool"), "tool");
  // The new version file was never written into the user's folder.
  EXPECT_FALSE(std::filesystem::exists(folder / "version.txt"));
  // Nothing was left beside the folder either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.parent_path()),
                          std::filesystem::directory_iterator()),
            1);

  // Putting the marker back is enough to make the same folder installable again.
  mark_bundle(folder);
  EXPECT_EQ(test.invoke("updater:installable"), Json({{"installable", true}}));
}

}  // namespace
}  // namespace tarnwick::testing
