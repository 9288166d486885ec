// Provider bundles from the saved session, the hosted session discard, the action context's
// option records and the provider error's display.

#include "providers/resolution.h"

#include <gtest/gtest.h>

#include "auth/api/base_address.h"
#include "auth/session.h"
#include "base/error.h"
#include "providers/context.h"
#include "providers/provider_error_printer.h"
#include "providers/session_discard.h"
#include "storage/auth_tokens.h"
#include "support/account_service_stub.h"
#include "support/test_app.h"

namespace tarnwick::providers {
namespace {

using testing::AccountServiceStub;
using testing::Reply;
using Kind = ProviderError::Kind;

// Points the API base at the stub, with a trailing slash, for each test, and clears the override
// afterwards so it does not leak into other tests.
class ProviderResolutionTest : public ::testing::Test {
 protected:
  ProviderResolutionTest() { auth::api::set_api_base_override(stub_.base_url() + "/"); }
  ~ProviderResolutionTest() override { auth::api::set_api_base_override(std::nullopt); }

  // Stores the tokens through the session's own save, the same path a real sign-in takes.
  void sign_in(std::string access_token) {
    auth::session::AuthTokens tokens;
    tokens.access_token = std::move(access_token);
    ASSERT_TRUE(auth::session::save_tokens(app_.app(), tokens));
  }
  // Builds the bundle from the session stored for the app and the app state's API client.
  ProviderResult<ProviderBundle> bundle() {
    return resolve_provider_bundle_with_client(app_.app(), app_.state().api_client);
  }
  // back() needs at least one matching request, so callers use this only after the bundle has sent
  // one.
  std::optional<std::string> last_bearer(std::string_view method, std::string_view path) const {
    return stub_.requests(method, path).back().header("Authorization");
  }

  AccountServiceStub stub_;
  testing::TestApp app_;
};

// With no session, both resolving and discarding fail before any request. Discarding reports "Not
// signed in" rather than the expiry message.
TEST_F(ProviderResolutionTest, SignedOutFailsWithoutSendingAnything) {
  const auto made = bundle();
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error(), ProviderError::unauthorized());
  EXPECT_EQ(made.error().message, "Session expired. Please sign in again.");

  const auto discarded = discard_transcription_session(app_.app(), "session-1");
  ASSERT_FALSE(discarded);
  EXPECT_EQ(discarded.error(), (ProviderError{Kind::Unauthorized, "Not signed in"}));
  EXPECT_TRUE(stub_.requests().empty());
}

TEST_F(ProviderResolutionTest, BlankAccessTokenCountsAsNoSession) {
  // Saving refuses a blank token, so only an item written by other means can hold one.
  auth::session::AuthTokens blank;
  blank.access_token = " \t ";
  // The item is written straight to the keychain in the session's JSON form, bypassing
  // save_tokens.
  ASSERT_TRUE(storage::auth_tokens::save_keychain(app_.app().platform().keychain.operator*(),
                                                  storage::auth_tokens::SESSION_ITEM,
                                                  auth::session::to_json(blank)));
  // A token of only whitespace counts as no session for both the hosted session and the bundle.
  EXPECT_FALSE(resolve_hosted_session(app_.app()));
  EXPECT_EQ(bundle().error(), ProviderError::unauthorized());
}

// A bundle keeps the token it was resolved with. After signing in again, the old bundle still
// sends the first token and a new bundle sends the renewed one.
TEST_F(ProviderResolutionTest, BundleKeepsTheTokenItWasMadeWith) {
  const auto first = stub_.create_session("ann@example.com").access_token;
  sign_in(first);
  const auto session = resolve_hosted_session(app_.app());
  ASSERT_TRUE(session);
  EXPECT_EQ(*session->api_base, stub_.base_url() + "/");
  EXPECT_EQ(*session->access_token, first);

  auto old_bundle = bundle();
  ASSERT_TRUE(old_bundle);
  const auto renewed = stub_.create_session("ann@example.com").access_token;
  sign_in(renewed);
  auto new_bundle = bundle();
  ASSERT_TRUE(new_bundle);

  ASSERT_TRUE(old_bundle->cleanup->repolish("text", {}));
  EXPECT_EQ(last_bearer("POST", "/v1/repolish"), "Bearer " + first);
  ASSERT_TRUE(new_bundle->cleanup->translate(
      "text", {.target_language = "de", .source_language = {}, .vocabulary = {}}));
  EXPECT_EQ(last_bearer("POST", "/v1/translate"), "Bearer " + renewed);
}

// Discarding sends a DELETE with the session id in the path, the bearer token, the channel header
// and an empty body.
TEST_F(ProviderResolutionTest, DiscardDeletesTheHostedSession) {
  const auto token = stub_.create_session("ann@example.com").access_token;
  sign_in(token);
  ASSERT_TRUE(discard_transcription_session(app_.app(), "0b7e-session"));
  const auto seen = stub_.requests("DELETE", "/v1/transcribe/session/0b7e-session");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].header("Authorization"), "Bearer " + token);
  EXPECT_EQ(seen[0].header("x-tarnwick-channel"), "stable");
  EXPECT_TRUE(seen[0].body.empty());
}

TEST_F(ProviderResolutionTest, DiscardFailuresMapToProviderErrors) {
  sign_in(stub_.create_session("ann@example.com").access_token);
  const std::string path = "/v1/transcribe/session/s-1";
  // A 500 carries its status and body, a 401 becomes the unauthorized error, and a dropped
  // connection becomes a Request error with the transport text.
  const std::vector<std::pair<Reply, ProviderError>> cases = {
      {Reply::text(500, "nope"),
       {Kind::Response,
        "Failed to discard hosted transcription (500 Internal Server Error): nope"}},
      {Reply::text(401, ""), ProviderError::unauthorized()},
      {Reply::dropped(),
       {Kind::Request,
        "Failed to discard hosted transcription: error sending request: Empty reply from server"}},
  };
  for (const auto& [reply, expected] : cases) {
    SCOPED_TRACE(expected.message);
    stub_.script("DELETE", path, reply);
    const auto discarded = discard_transcription_session(app_.app(), "s-1");
    ASSERT_FALSE(discarded);
    EXPECT_EQ(discarded.error(), expected);
  }
}

// cleanup_options copies the context and takes the duration from its argument;
// has_snippet_placeholders comes out false. The other two records copy the shared fields and take
// the target language or tone from their argument.
TEST(AiActionContextTest, OptionRecordsCopyTheContext) {
  const context::AiActionContext context{.output_language = "de",
                                         .vocabulary = {"Zoë"},
                                         .source_language = "en",
                                         .tone = Tone::Professional};
  const auto cleanup = context.cleanup_options(4.25);
  EXPECT_EQ(cleanup.output_language, "de");
  EXPECT_EQ(cleanup.vocabulary, std::vector<std::string>{"Zoë"});
  EXPECT_EQ(cleanup.source_language, "en");
  EXPECT_EQ(cleanup.duration_secs, 4.25);
  EXPECT_EQ(cleanup.tone, Tone::Professional);
  EXPECT_FALSE(cleanup.has_snippet_placeholders);

  const auto translate = context.translate_options("fr");
  EXPECT_EQ(translate.target_language, "fr");
  EXPECT_EQ(translate.source_language, "en");
  EXPECT_EQ(translate.vocabulary, std::vector<std::string>{"Zoë"});

  const auto repolish = context.repolish_options(Tone::Natural);
  EXPECT_EQ(repolish.tone, Tone::Natural);
  EXPECT_EQ(repolish.source_language, "en");
}

// Every kind displays the message alone, and converting to an app error keeps that display.
TEST(ProviderErrorTest, DisplaysTheMessageAloneWhateverTheKind) {
  for (const auto kind : {Kind::Request, Kind::Response, Kind::Unauthorized}) {
    const ProviderError failure{kind, "Hosted cleanup error (500 Internal Server Error): x"};
    EXPECT_EQ(failure.display(), failure.message);
    EXPECT_EQ(providers::error::to_app_error(failure).display(), failure.message);
  }
}

}  // namespace
}  // namespace tarnwick::providers
