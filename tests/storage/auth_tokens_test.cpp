#include "storage/auth_tokens.h"

#include <gtest/gtest.h>

#include "support/test_app.h"

namespace tarnwick::storage::auth_tokens {
namespace {

class AuthTokensTest : public ::testing::Test {
 protected:
  testing::TestApp test_;
  platform::InMemoryKeychain& keychain() { return test_.keychain(); }
  std::shared_ptr<shell::Store> settings() { return test_.app().stores().get("settings.json").value(); }
  std::optional<std::string> item(std::string_view account) {
    auto secret = keychain().read(SERVICE, account);
    return secret ? std::optional<std::string>(*secret) : std::nullopt;
  }
};

TEST_F(AuthTokensTest, NothingSavedGivesNoneAndWritesNothing) {
  EXPECT_EQ(load_persisted_tokens(test_.app()).value(), std::nullopt);
  EXPECT_EQ(keychain().write_count(), 0u);
}

TEST_F(AuthTokensTest, LegacySessionWithUsableRefreshTokenMovesIntoTheKeychain) {
  settings()->set("authTokens", {{"accessToken", "a"}, {"refreshToken", "r"}, {"userEmail", "e@x.io"}});
  auto loaded = load_persisted_tokens(test_.app()).value();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->refresh_token, "r");
  EXPECT_FALSE(settings()->get("authTokens"));
  EXPECT_EQ(item(SESSION_ITEM),
            R"({"accessToken":"a","refreshToken":"r","userEmail":"e@x.io","userName":null,"username":null,"avatarUrl":null,"anonymous":false})");
  const auto file = testing::read_file(test_.home().data_dir() / "settings.json");
  EXPECT_EQ(file.find("authTokens"), std::string::npos);
  // The next start reads the keychain copy.
  EXPECT_EQ(load_persisted_tokens(test_.app()).value(), loaded);
}

TEST_F(AuthTokensTest, LegacySessionNotWorthKeepingIsDroppedEverywhere) {
  const nlohmann::json legacy_values[] = {
      nlohmann::json{{"accessToken", "a"}, {"refreshToken", "__Secure-tarnwick.session-token=abc"}},
      nlohmann::json{{"accessToken", "a"}, {"refreshToken", "   "}},
      nlohmann::json::array({"a"}),
  };
  for (const auto& legacy : legacy_values) {
    SCOPED_TRACE(legacy.dump());
    settings()->set("authTokens", legacy);
    EXPECT_EQ(load_persisted_tokens(test_.app()).value(), std::nullopt);
    EXPECT_FALSE(settings()->get("authTokens"));
    EXPECT_FALSE(item(SESSION_ITEM));
  }
}

TEST_F(AuthTokensTest, LegacyNullIsAReadErrorAndStaysPut) {
  settings()->set("authTokens", nullptr);
  auto loaded = load_persisted_tokens(test_.app());
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "invalid type: null, expected struct AuthTokens");
  EXPECT_TRUE(settings()->get("authTokens"));
}

TEST_F(AuthTokensTest, UnreadableSessionItemIsLoggedAndLegacyKeyIgnored) {
  keychain().put_raw(SERVICE, SESSION_ITEM, "not json");
  settings()->set("authTokens", {{"accessToken", "a"}, {"refreshToken", "r"}});
  EXPECT_FALSE(load_persisted_tokens(test_.app()).has_value());
  const auto warnings = test_.logs().matching("keychain read for auth tokens FAILED: ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, log::Level::Warn);
  EXPECT_TRUE(settings()->get("authTokens"));
}

TEST_F(AuthTokensTest, WriteIsVerifiedByReadingBack) {
  const PendingDesktopAuth pending{"verifier", "state", 1700000000};
  ASSERT_TRUE(save_pending_desktop_auth(keychain(), pending));
  EXPECT_EQ(item(PENDING_ITEM), R"({"codeVerifier":"verifier","state":"state","createdAt":1700000000})");
  EXPECT_EQ(load_pending_desktop_auth(keychain()).value(), pending);

  keychain().corrupt_writes("!");
  EXPECT_EQ(save_pending_desktop_revocation(keychain(), "refresh"),
            std::unexpected(std::string(
                "Keychain write verification failed for 'desktop-auth-revocation': read-back did not match")));
}

TEST_F(AuthTokensTest, KeychainFailuresCarryTheirTexts) {
  keychain().fail_next_write(platform::KeychainError::platform("disk is sad"));
  EXPECT_EQ(save_pending_desktop_revocation(keychain(), "r"),
            std::unexpected(std::string("Platform secure storage failure: disk is sad")));
  keychain().set_unavailable(true);
  EXPECT_EQ(clear_keychain(keychain(), PENDING_ITEM),
            std::unexpected(std::string("Couldn't access platform secure storage: The keychain is not available")));
}

TEST_F(AuthTokensTest, PendingSignInWithoutCreatedAtFailsToLoad) {
  keychain().put_raw(SERVICE, PENDING_ITEM, R"({"codeVerifier":"v","state":"s"})");
  EXPECT_EQ(load_pending_desktop_auth(keychain()), std::unexpected(std::string("missing field `createdAt`")));
}

TEST_F(AuthTokensTest, DeletingAnAbsentItemSucceeds) {
  EXPECT_TRUE(clear_keychain(keychain(), REVOCATION_ITEM));
}

TEST_F(AuthTokensTest, SelfCheckPassesAndLeavesNothingBehind) {
  EXPECT_TRUE(secure_storage_self_check(keychain()));
  EXPECT_FALSE(keychain().contains(SERVICE, SELFTEST_ITEM));
}

TEST_F(AuthTokensTest, SelfCheckReportsAKeychainThatChangesWhatItKeeps) {
  keychain().corrupt_writes("x");
  auto checked = secure_storage_self_check(keychain());
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error(),
            "Keychain write verification failed for 'storage-selftest': read-back did not match");
}

}  // namespace
}  // namespace tarnwick::storage::auth_tokens
