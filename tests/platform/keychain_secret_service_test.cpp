/*
 * Tests SecretServiceKeychain against a live Secret Service. It writes, reads back and overwrites
 * an item, looks it up under another service, removes it, and then checks read and a repeated
 * remove. It also checks the message each KeychainError kind produces.
 */
#include "platform/keychain_secret_service.h"

#include <gtest/gtest.h>

#include "crypto/digest.h"

namespace tarnwick::platform {
namespace {

// Talks to the test session's Secret Service (scripts/with-keyring starts a private one).
TEST(SecretServiceKeychainTest, WriteReadReplaceAndRemoveAnItem) {
  SecretServiceKeychain keychain;
  // A random account keeps runs from meeting items left behind by earlier ones.
  const std::string account = "test-" + crypto::random_uuid_v4();
  ASSERT_TRUE(keychain.write("com.brisendal.tarnwick.test", account, R"({"a":1})"));
  EXPECT_EQ(keychain.read("com.brisendal.tarnwick.test", account), R"({"a":1})");
  // Writing again to the same service and account replaces the stored value.
  ASSERT_TRUE(keychain.write("com.brisendal.tarnwick.test", account, "second"));
  EXPECT_EQ(keychain.read("com.brisendal.tarnwick.test", account), "second");
  // The same account under another service is not found, so items are keyed by both.
  EXPECT_EQ(keychain.read("com.brisendal.tarnwick.other", account).error().kind, KeychainError::Kind::NotFound);
  ASSERT_TRUE(keychain.remove("com.brisendal.tarnwick.test", account));
  EXPECT_EQ(keychain.read("com.brisendal.tarnwick.test", account).error().kind, KeychainError::Kind::NotFound);
  // A second remove fails as NotFound rather than succeeding.
  EXPECT_EQ(keychain.remove("com.brisendal.tarnwick.test", account).error().kind, KeychainError::Kind::NotFound);
}

TEST(KeychainErrorTest, MessagesNameTheFailure) {
  EXPECT_EQ(KeychainError::not_found().message(), "No matching entry found in secure storage");
  EXPECT_EQ(KeychainError::unavailable("locked").message(), "Couldn't access platform secure storage: locked");
  EXPECT_EQ(KeychainError::platform("boom").message(), "Platform secure storage failure: boom");
  // NotUtf8 has no factory used here, so it is built directly with an empty detail.
  EXPECT_EQ((KeychainError{KeychainError::Kind::NotUtf8, {}}).message(), "Data is not UTF-8 encoded");
}

}  // namespace
}  // namespace tarnwick::platform
