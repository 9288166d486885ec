/*
 * Tests the developer update channel. check_dev_update_with_session loads the saved session and
 * sends its access token to the update host, both for the manifest and later for the package.
 * Download and install then run as they do on the beta channel, but under dev-update events and a
 * pending state of their own. Install accepts only a build whose program reports the dev channel.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "auth/session.h"
#include "commands/updates/dev_updater.h"
#include "config/release_channel.h"
#include "support/test_tokens.h"
#include "updates/update_fixture.h"

namespace tarnwick::testing {
namespace {

using Json = nlohmann::json;
using commands::updates::dev_updater::check_dev_update_with_session;

// Builds the error alternative, so the expected answer compares directly with the std::expected
// that invoke returns.
std::expected<Json, std::string> failure(std::string text) {
  return std::unexpected(std::move(text));
}

class DevUpdatesTest : public UpdateFixture {
 protected:
  // Saves tokens whose access token is a JWT expiring an hour from now, so the app treats the
  // session as signed in. It returns that token so tests can compare it with the authorization
  // header the host received.
  std::string sign_in() {
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    auth::session::AuthTokens tokens;
    tokens.access_token = make_jwt({{"sub", "developer"}, {"exp", now + 3600}});
    tokens.refresh_token = "refresh";
    tokens.user_email = "dev@example.com";
    EXPECT_TRUE(auth::session::save_tokens(test.app(), tokens));
    return tokens.access_token;
  }
};

#ifndef TARNWICK_DEV_BUILD
// Compiled only when TARNWICK_DEV_BUILD is not defined. In that build the dev check answers null
// without contacting the host, and download and install find nothing pending.
TEST_F(DevUpdatesTest, AStableBuildAnswersNullWithoutAskingAnyone) {
  publish(DEV_MANIFEST, "0.6.0", bundle_package("0.6.0"));
  EXPECT_EQ(test.invoke("check_dev_update"), Json(nullptr));
  EXPECT_TRUE(host.requests(DEV_MANIFEST).empty());
  EXPECT_EQ(test.invoke("download_dev_update"), failure(("No dev update is pending")));
  EXPECT_EQ(test.invoke("install_dev_update"), failure(("No dev update is pending")));
}
#endif

TEST_F(DevUpdatesTest, TheDeveloperCheckSendsTheAccountsTokenToTheUpdateHost) {
  const auto token = sign_in();
  publish(DEV_MANIFEST, "0.6.0", bundle_package("0.6.0", "dev"));
  // Called directly rather than through invoke, so the check runs with the saved session.
  EXPECT_EQ(check_dev_update_with_session(test.app()), Json({{"version", "0.6.0"}}));
  ASSERT_EQ(test.invoke("download_dev_update"), Json(nullptr));
  // Both the manifest request and the package request carried the bearer token.
  EXPECT_EQ(host.requests(DEV_MANIFEST).at(0).at("authorization"), "Bearer " + token);
  EXPECT_EQ(host.requests(PACKAGE_PATH).at(0).at("authorization"), "Bearer " + token);
  EXPECT_EQ(progress("dev-update:progress").back(), Json({{"event", "Finished"}}));
  // Dev progress is sent under its own event name, and the beta channel's event list stays empty.
  EXPECT_TRUE(progress("beta-update:progress").empty());
  ASSERT_EQ(test.invoke("install_dev_update"), Json(nullptr));
  EXPECT_TRUE(std::filesystem::exists(test.installed_bundle() / "version.txt"));
}

// The developer channel installs developer builds only, whatever version a build of another
// channel carries.
TEST_F(DevUpdatesTest, ABuildOfAnotherChannelIsRefusedAndTheBundleKept) {
  sign_in();
  std::ofstream(test.installed_bundle() / "version.txt") << "0.5.6";
  // A stable version and a beta pre-release, both packaged without naming a channel.
  for (const auto* version : {"0.6.0", "0.6.0-beta.1"}) {
    SCOPED_TRACE(version);
    publish(DEV_MANIFEST, version, bundle_package(version));
    ASSERT_EQ(check_dev_update_with_session(test.app()), Json({{"version", version}}));
    ASSERT_EQ(test.invoke("download_dev_update"), Json(nullptr));
    // Derives the expected channel name from the version with config::channel_of_build, instead of
    // writing the name out.
    const auto channel = config::channel_name(config::channel_of_build(version, false));
    EXPECT_EQ(test.invoke("install_dev_update"),
              failure(fmt::format("failed to install dev update: the package's bin/tarnwick "
                                  "follows the release channel `{}`, not the update's dev",
                                  channel)));
    EXPECT_EQ(read_file(test.installed_bundle() / "version.txt"), "0.5.6");
  }
}

TEST_F(DevUpdatesTest, SignedOutTheDeveloperCheckFailsAndReleasesTheFlag) {
  // Runs twice and fails the same way both times, so the first failure did not leave the channel's
  // busy flag set.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto outcome = check_dev_update_with_session(test.app());
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().display(), "failed to load session for dev update: Not signed in");
  }
  // A signed-out check never reached the update host.
  EXPECT_TRUE(host.requests(DEV_MANIFEST).empty());
}

}  // namespace
}  // namespace tarnwick::testing
