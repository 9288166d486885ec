// Sign-out, and the retry of a revocation that could not be sent.

#include "commands/auth/sign_out.h"

#include <gtest/gtest.h>

#include "account_commands_fixture.h"

namespace tarnwick::commands::auth {
namespace {

namespace fs = std::filesystem;
namespace store = storage::auth_tokens;
using nlohmann::json;
using testing::Reply;

// The reply to every sign-out below, and the payload of its auth:updated event.
const json SIGNED_OUT = {{"kind", "signedOut"}};

class SignOutTest : public testing::AccountCommandsTest {
 protected:
  void queue_revocation(std::string_view refresh_token) {
    ASSERT_TRUE(store::save_pending_desktop_revocation(test().keychain(), refresh_token));
  }
  void keep_pending_sign_in() {
    // A pending sign-in with a placeholder verifier and state, created at instant 1, used to show
    // that sign-out deletes it.
    ASSERT_TRUE(store::save_pending_desktop_auth(test().keychain(), {"verifier", "state", 1}));
  }
};

TEST_F(SignOutTest, ServiceDownQueuesTheRevocationAndStillSignsOut) {
  const auto tokens = sign_in("ann@example.com");
  // The revoke request is dropped, so the sign-out cannot reach the service. It must still finish
  // locally.
  stub().script("POST", "/v1/auth/revoke", Reply::dropped());

  EXPECT_EQ(test().invoke("sign_out").value(), SIGNED_OUT);
  const auto warnings =
      test().logs().matching("server-side sign-out failed; clearing local session: ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, log::Level::Warn);
  EXPECT_TRUE(warnings[0].message.starts_with(
      "server-side sign-out failed; clearing local session: Could not revoke sign-in: "));
  // The refresh token that could not be revoked is kept in the keychain as a JSON string, for
  // retry_pending_revocation to send later.
  EXPECT_EQ(keychain_item(store::REVOCATION_ITEM), json(*tokens.refresh_token));
  EXPECT_EQ(bed.stored_session(), std::nullopt);
  const auto updates = test().pages().events_named("auth:updated");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].payload, SIGNED_OUT);
  // The history is back in the app data directory.
  EXPECT_TRUE(fs::exists(data_dir() / "tarnwick.db"));
}

TEST_F(SignOutTest, RevokedSessionDropsAnOlderQueuedTokenAndThePendingSignIn) {
  const auto tokens = sign_in("ann@example.com");
  queue_revocation("refresh-of-an-older-session");
  keep_pending_sign_in();

  EXPECT_EQ(test().invoke("sign_out").value(), SIGNED_OUT);
  const auto revoked = stub().requests("POST", "/v1/auth/revoke");
  ASSERT_EQ(revoked.size(), 1u);
  // Only the current session's token is sent. The older queued token is dropped from the keychain
  // without a request of its own.
  EXPECT_EQ(revoked[0].json, (json{{"refreshToken", *tokens.refresh_token}}));
  EXPECT_EQ(keychain_item(store::REVOCATION_ITEM), std::nullopt);
  EXPECT_EQ(keychain_item(store::PENDING_ITEM), std::nullopt);
}

TEST_F(SignOutTest, AnonymousOrAbsentSessionSignsOutWithoutAskingTheService) {
  bed.sign_in_anonymously();
  EXPECT_EQ(test().invoke("sign_out").value(), SIGNED_OUT);
  // Saved between the two calls, so the second sign-out, with no session at all, must still delete
  // it.
  keep_pending_sign_in();
  EXPECT_EQ(test().invoke("sign_out").value(), SIGNED_OUT);

  EXPECT_TRUE(stub().requests("POST", "/v1/auth/revoke").empty());
  EXPECT_EQ(bed.stored_session(), std::nullopt);
  EXPECT_EQ(keychain_item(store::PENDING_ITEM), std::nullopt);
  // Both sign-outs announce themselves, even though neither had a session to revoke.
  EXPECT_EQ(test().pages().events_named("auth:updated").size(), 2u);
}

TEST_F(SignOutTest, RetrySendsTheQueuedTokenAndDeletesItOnlyOnceTheServiceTookIt) {
  queue_revocation("refresh-queued");
  stub().script("POST", "/v1/auth/revoke", Reply::dropped());
  // The first retry is dropped. The token stays queued and the failure is logged with its own
  // prefix.
  retry_pending_revocation(app());
  EXPECT_EQ(keychain_item(store::REVOCATION_ITEM), json("refresh-queued"));
  EXPECT_EQ(test().logs().matching("pending server-side sign-out still unavailable: ").size(), 1u);

  // The second retry reaches the service, and only then is the queued token deleted. sent[1] is
  // that second attempt.
  retry_pending_revocation(app());
  EXPECT_EQ(keychain_item(store::REVOCATION_ITEM), std::nullopt);
  const auto sent = stub().requests("POST", "/v1/auth/revoke");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].json, (json{{"refreshToken", "refresh-queued"}}));

  retry_pending_revocation(app());  // nothing queued: nothing sent
  EXPECT_EQ(stub().requests("POST", "/v1/auth/revoke").size(), 2u);
}

}  // namespace
}  // namespace tarnwick::commands::auth
