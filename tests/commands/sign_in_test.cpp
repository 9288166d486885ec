// E-mail link sign-in: the link request and its completion by the callback address.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "account_commands_fixture.h"
#include "commands/auth/sign_in_completion.h"
#include "support/test_tokens.h"

namespace tarnwick::commands::auth {
namespace {

namespace fs = std::filesystem;
namespace store = storage::auth_tokens;
using nlohmann::json;
using testing::Reply;

// The exact refusal every case in StaleOrForeignCallbackIsRefusedAndForgetsTheRequest expects when
// a callback's state does not match or its request is too old.
constexpr const char* REFUSED =
    "Sign-in request expired or did not match this app. Request a new link.";

// True only for exactly 43 characters, all from the URL-safe base64 alphabet, which is the length
// of 32 bytes encoded without padding. The verifier and the state are both checked against it.
bool is_secret(const std::string& text) {
  return text.size() == 43 && text.find_first_not_of(
                                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrs"
                                  "tuvwxyz0123456789-_") == std::string::npos;
}

class SignInTest : public testing::AccountCommandsTest {
 protected:
  // Asks for a link and gives the pending request the keychain now holds.
  store::PendingDesktopAuth request_link(std::string email = "ann@example.com") {
    // EXPECT rather than ASSERT, so a failed request is reported and the load below still runs.
    const auto sent = test().invoke("request_sign_in_link", {{"email", email}, {"name", "Ann"}});
    EXPECT_TRUE(sent) << sent.error();
    // The first value() unwraps the keychain read and the second unwraps the optional pending
    // item. Either being empty throws, which fails the test at this point.
    return store::load_pending_desktop_auth(test().keychain()).value().value();
  }

  // Pairs the code from the last sign-in link the stub recorded with whatever state the caller
  // passes, so a test can alter only the state.
  std::string callback_url(std::string_view state) {
    return fmt::format("tarnwick://auth/callback?code={}&state={}",
                       stub().last_sign_in_link().value().code, state);
  }

  std::expected<json, std::string> complete(const std::string& url) {
    return test().invoke("sign_in_complete", {{"callbackUrl", url}});
  }

  // Moves the bed's manual clock, so lifetime checks see elapsed time without the test sleeping.
  void advance(int64_t seconds) { bed.clock->advance(std::chrono::seconds(seconds)); }
};

TEST_F(SignInTest, LinkRequestSendsTheNormalisedAddressAndTheS256Challenge) {
  // An earlier error is planted so that the take_auth_error check at the end shows a new link
  // request clears it.
  test().state().set_auth_error("an earlier callback failed");
  const auto message =
      test().invoke("request_sign_in_link", {{"email", " Foo@Example.COM "}, {"name", "  Ann "}});
  EXPECT_EQ(message.value(), "Check your email for a sign-in link.");

  const auto pending = store::load_pending_desktop_auth(test().keychain()).value().value();
  EXPECT_TRUE(is_secret(pending.code_verifier)) << pending.code_verifier;
  EXPECT_TRUE(is_secret(pending.state)) << pending.state;
  EXPECT_NE(pending.code_verifier, pending.state);
  // The request's age is measured from this stored instant, the clock's reading at the time of the
  // request.
  EXPECT_EQ(pending.created_at, bed.now());

  const auto sent = stub().requests("POST", "/v1/auth/desktop-start");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].json, (json{{"codeChallenge", testing::s256_challenge(pending.code_verifier)},
                                {"email", "foo@example.com"},
                                {"name", "Ann"},
                                {"state", pending.state}}));
  // The link request is sent with no Authorization header at all.
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
  EXPECT_EQ(test().invoke("take_auth_error").value(), nullptr);
}

TEST_F(SignInTest, RateLimitedLinkRequestGetsTheFixedText) {
  // The service's own "slow down" text is not passed on; a 429 maps to the fixed message below.
  stub().script("POST", "/v1/auth/desktop-start", Reply::json(429, {{"error", "slow down"}}));
  EXPECT_EQ(test().invoke("request_sign_in_link", {{"email", "a@b.io"}, {"name", ""}}),
            std::unexpected(
                std::string("Too many sign-in links were requested. Please wait and try again.")));
}

TEST_F(SignInTest, AddressWithoutAtIsRefusedButTheNewRequestIsKept) {
  const auto earlier = request_link();
  EXPECT_EQ(test().invoke("request_sign_in_link", {{"email", "ann.example.com"}, {"name", "Ann"}}),
            std::unexpected(std::string("Enter a valid email address.")));
  // The refused call still replaced the pending item, because its state differs from the earlier
  // one. No second desktop-start was sent, so the address check happens after the new request is
  // stored and before anything is sent.
  const auto kept = store::load_pending_desktop_auth(test().keychain()).value().value();
  EXPECT_NE(kept.state, earlier.state);
  EXPECT_EQ(stub().requests("POST", "/v1/auth/desktop-start").size(), 1u);
}

TEST_F(SignInTest, ValidCallbackSignsInAndMovesTheHistoryToTheAccountFolder) {
  const auto pending = request_link();
  const auto status = complete(callback_url(pending.state));

  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ((*status)["kind"], "signedIn");
  EXPECT_EQ((*status)["email"], "ann@example.com");
  EXPECT_EQ((*status)["name"], "Ann");
  EXPECT_TRUE(fs::exists(account_folder("ann@example.com") / "tarnwick.db"));
  // A completed request's pending item is deleted, so the same callback cannot complete twice.
  EXPECT_FALSE(test().keychain().contains(store::SERVICE, store::PENDING_ITEM));
  const auto saved = bed.stored_session().value();
  EXPECT_EQ(saved.user_email, "ann@example.com");
  EXPECT_FALSE(saved.anonymous);
  const auto updates = test().pages().events_named("auth:updated");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].payload, *status);
  // The device is linked to the new account in the background.
  EXPECT_TRUE(stub().wait_for_requests("POST", "/v1/auth/link", 1));
}

TEST_F(SignInTest, CallbackAtTheEndOfTheLifetimeIsStillAccepted) {
  const auto pending = request_link();
  // The age check is inclusive: a callback exactly SIGN_IN_REQUEST_LIFETIME_SECONDS after the
  // request still signs in.
  advance(SIGN_IN_REQUEST_LIFETIME_SECONDS);
  EXPECT_EQ(complete(callback_url(pending.state)).value()["kind"], "signedIn");
}

TEST_F(SignInTest, StaleOrForeignCallbackIsRefusedAndForgetsTheRequest) {
  struct Case {
    const char* name;
    std::function<std::string(std::string)> state;
    int64_t wait;
  };
  const Case cases[] = {
      {"one character differs",
       [](std::string state) {
         // Swaps the last character for 'A', or for 'B' if it already was 'A', so the state keeps
         // its length and always differs.
         state.back() = state.back() == 'A' ? 'B' : 'A';
         return state;
       },
       0},
      {"one character shorter", [](std::string state) { return state.substr(1); }, 0},
      {"901 s after the request", [](std::string state) { return state; }, 901},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh link, because the previous case's refusal deleted its pending item.
    // The clock keeps the earlier cases' waits, but each new request takes its own created_at.
    const auto pending = request_link();
    advance(c.wait);
    EXPECT_EQ(complete(callback_url(c.state(pending.state))),
              std::unexpected(std::string(REFUSED)));
    EXPECT_FALSE(test().keychain().contains(store::SERVICE, store::PENDING_ITEM));
    // A later, correct callback finds nothing to complete.
    EXPECT_EQ(complete(callback_url(pending.state)),
              std::unexpected(std::string("Sign-in request not found. Request a new link.")));
  }
  // No case reached the code exchange: every refusal is decided locally before the service is
  // asked.
  EXPECT_TRUE(stub().requests("POST", "/v1/auth/desktop-exchange").empty());
  EXPECT_EQ(bed.stored_session(), std::nullopt);
}

TEST_F(SignInTest, ServiceErrorReachesThePageVerbatimAsPlainText) {
  const auto pending = request_link();
  const auto markup = "<img src=x onerror=alert(1)>";
  // The error parameter is percent-encoded. Decoded, "%3C", "%20", "%3D" and "%3E" give back the
  // markup above character for character.
  const auto url = fmt::format("tarnwick://auth/callback?code=c&state={}&error={}", pending.state,
                               "%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E");
  EXPECT_EQ(complete(url), std::unexpected(std::string(markup)));
  // Only a refused state or age forgets the request.
  EXPECT_TRUE(test().keychain().contains(store::SERVICE, store::PENDING_ITEM));
  // A failed callback announces no auth change to the pages.
  EXPECT_TRUE(test().pages().events_named("auth:updated").empty());
}

TEST_F(SignInTest, SessionTheKeychainRefusesIsRevokedAtTheService) {
  const auto pending = request_link();
  // The exchange succeeds but saving the session fails. The refresh token already issued is
  // therefore revoked at the service, not left live.
  test().keychain().fail_next_write(platform::KeychainError::unavailable("locked"));
  const auto refused = complete(callback_url(pending.state));

  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("locked"), std::string::npos) << refused.error();
  const auto revoked = stub().requests("POST", "/v1/auth/revoke");
  ASSERT_EQ(revoked.size(), 1u);
  EXPECT_TRUE(revoked[0].json["refreshToken"].get<std::string>().starts_with("refresh-"));
  // The keychain failure does not forget the pending request; only a refused state or age does
  // that.
  EXPECT_TRUE(test().keychain().contains(store::SERVICE, store::PENDING_ITEM));
  EXPECT_EQ(bed.stored_session(), std::nullopt);
  EXPECT_TRUE(test().pages().events_named("auth:updated").empty());
}

}  // namespace
}  // namespace tarnwick::commands::auth
