// The complete request made for the signed-in user: fresh token, one forced renewal and one resend
// after a 401, and the session forgotten when the service rejects the token twice.

#include <gtest/gtest.h>

#include "auth/api/authenticated_request.h"
#include "support/account_test_bed.h"
#include "support/scoped_analytics_opt_out.h"

namespace tarnwick::auth::api {
namespace {

using nlohmann::json;
using testing::Reply;

// Every rename goes to this path as a POST, and renames() picks out exactly those requests.
constexpr const char* NAME = "/v1/me/profile";
// The message shown whenever the service rejects the session for good, whether the request is
// rejected twice or the renewal itself is rejected.
constexpr const char* EXPIRED = "Session expired. Please sign in again.";

class AuthenticatedJsonRequestTest : public ::testing::Test {
 protected:
  // PROFILE_NAME_CONTEXT supplies the "Could not update your name" prefix that error messages
  // carry in the later tests.
  error::AppResult<ProfileResponse> rename(std::string name) {
    return authenticated_json_request<ProfileResponse>(
        bed_.app(), Method::Post, NAME, json{{"name", std::move(name)}}, PROFILE_NAME_CONTEXT);
  }
  std::vector<testing::RecordedRequest> renames() const { return bed_.stub.requests("POST", NAME); }

  testing::AccountTestBed bed_;
};

TEST_F(AuthenticatedJsonRequestTest, RejectedTokenIsRenewedOnceAndTheRequestResent) {
  const auto saved = bed_.sign_in("ann@example.com");
  // One scripted 401 is followed by the stub's default success, so the resend after renewal
  // succeeds and returns the new name.
  bed_.stub.script("POST", NAME, Reply::text(401, ""));

  const auto renamed = rename("Ann");

  ASSERT_TRUE(renamed) << renamed.error().display();
  EXPECT_EQ(renamed->name, "Ann");
  const auto sent = renames();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + saved.access_token);
  // The renewed tokens are stored, and the resend carries that new token while repeating the first
  // body unchanged.
  const auto renewed = session::load_tokens(bed_.app()).value();
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed->access_token, saved.access_token);
  EXPECT_EQ(sent[1].header("Authorization"), "Bearer " + renewed->access_token);
  EXPECT_EQ(sent[1].body, sent[0].body);
  EXPECT_EQ(bed_.stub.requests("POST", "/v1/auth/refresh").size(), 1u);
}

TEST_F(AuthenticatedJsonRequestTest, SecondRejectionForgetsTheSession) {
  bed_.sign_in("ann@example.com");
  bed_.stub.script("POST", NAME, Reply::text(401, ""));
  // Both attempts are rejected: the first with the saved token, the second with the renewed one.
  bed_.stub.script("POST", NAME, Reply::text(401, ""));

  const auto rejected = rename("Ann");

  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().display(), EXPIRED);
  EXPECT_EQ(renames().size(), 2u);
  EXPECT_EQ(session::load_tokens(bed_.app()).value(), std::nullopt);
  EXPECT_EQ(bed_.stored_session(), std::nullopt);
  const auto updates = bed_.test.pages().events_named("auth:updated");
  ASSERT_EQ(updates.size(), 1u);
  // Forgetting the session tells the pages once, with a signedOut payload.
  EXPECT_EQ(updates[0].payload, json({{"kind", "signedOut"}}));
}

TEST_F(AuthenticatedJsonRequestTest, RejectedRenewalEndsTheRequestWithoutResending) {
  bed_.sign_in("ann@example.com");
  bed_.stub.script("POST", NAME, Reply::text(401, ""));
  bed_.stub.script("POST", "/v1/auth/refresh", Reply::text(401, ""));

  const auto rejected = rename("Ann");

  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().display(), EXPIRED);
  // The renewal is rejected, so the request is never resent and only the first attempt reaches the
  // route.
  EXPECT_EQ(renames().size(), 1u);
  EXPECT_EQ(bed_.stored_session(), std::nullopt);
  EXPECT_EQ(bed_.test.pages().events_named("auth:updated").size(), 1u);
}

TEST_F(AuthenticatedJsonRequestTest, LateRejectionLeavesASessionSignedInMeanwhile) {
  // The route whose 401 arrives after the same account signed in again.
  const char* const late_routes[] = {NAME, "/v1/auth/refresh"};
  for (const char* late : late_routes) {
    SCOPED_TRACE(late);
    // Events from the previous pass are cleared so that each pass can check that no auth:updated
    // is sent.
    bed_.test.pages().clear();
    bed_.sign_in("ann@example.com");
    std::optional<session::AuthTokens> newer;
    bed_.stub.script("POST", NAME, Reply::text(401, ""));
    // The meanwhile hook signs the same account in again before this 401 reaches the client, so
    // the stored session is newer than the one that was rejected and must be left in place.
    bed_.stub.script("POST", late, Reply::text(401, "").meanwhile([&] {
      newer = bed_.sign_in("ann@example.com");
    }));

    const auto rejected = rename("Ann");

    ASSERT_FALSE(rejected);
    EXPECT_EQ(rejected.error().display(), EXPIRED);
    ASSERT_TRUE(newer);
    EXPECT_EQ(bed_.stored_session(), newer);
    EXPECT_EQ(session::load_tokens(bed_.app()).value(), newer);
    EXPECT_TRUE(bed_.test.pages().events_named("auth:updated").empty());
  }
}

TEST_F(AuthenticatedJsonRequestTest, DueTokenIsRenewedBeforeTheFirstAttempt) {
  // This sign-in stores a token that is already due, so a refresh comes before the first attempt
  // and even that attempt carries a token other than the saved one.
  const auto saved = bed_.sign_in("ann@example.com", 60);

  ASSERT_TRUE(rename("Ann"));

  const auto sent = renames();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].header("Authorization"), "Bearer " + saved.access_token);
  EXPECT_EQ(bed_.stub.requests("POST", "/v1/auth/refresh").size(), 1u);
}

TEST_F(AuthenticatedJsonRequestTest, FailuresBeforeAnyAnswerSendNothingOrOnce) {
  {
    SCOPED_TRACE("signed out");
    const auto missing = rename("Ann");
    ASSERT_FALSE(missing);
    // With no session stored, the request fails before any request is sent to the service.
    EXPECT_EQ(missing.error().display(), "Not signed in");
    EXPECT_TRUE(bed_.stub.requests().empty());
  }
  {
    SCOPED_TRACE("answer lost");
    bed_.sign_in("ann@example.com");
    bed_.stub.script("POST", NAME, Reply::dropped());
    const auto lost = rename("Ann");
    ASSERT_FALSE(lost);
    EXPECT_TRUE(lost.error().display().starts_with("Could not update your name: error sending"))
        << lost.error().display();
    // A lost answer is not a 401, so there is no renewal and no resend: exactly one request
    // reaches the route.
    EXPECT_EQ(renames().size(), 1u);
  }
}

TEST_F(AuthenticatedJsonRequestTest, ErrorStatusAndEmptySuccessGiveContextMessages) {
  bed_.sign_in("ann@example.com");
  bed_.stub.script("POST", NAME, Reply::text(409, R"({"error":"taken"})"));
  // A status other than 401 puts the status and the service's body into the context message.
  EXPECT_EQ(rename("Ann").error().display(),
            R"(Could not update your name (409 Conflict): {"error":"taken"})");

  bed_.stub.script("POST", NAME, Reply::text(204, ""));
  // Even a plain json target cannot decode an empty 204 body, so success without a body is a parse
  // error.
  const auto empty = authenticated_json_request<json>(bed_.app(), Method::Post, NAME,
                                                      json{{"name", "Ann"}}, PROFILE_NAME_CONTEXT);
  ASSERT_FALSE(empty);
  EXPECT_TRUE(empty.error().display().starts_with("Failed to parse Could not update your name: "))
      << empty.error().display();
  // Neither failure touches the session, so the pages hear no auth:updated.
  EXPECT_EQ(bed_.test.pages().events_named("auth:updated").size(), 0u);
}

TEST_F(AuthenticatedJsonRequestTest, BothAttemptsFollowTheAnalyticsChoice) {
  bed_.sign_in("ann@example.com");
  for (const bool opted_out : {true, false}) {
    SCOPED_TRACE(opted_out);
    testing::ScopedAnalyticsOptOut flag(opted_out);
    const auto before = renames().size();
    bed_.stub.script("POST", NAME, Reply::text(401, ""));
    ASSERT_TRUE(rename("Ann"));
    const auto sent = renames();
    ASSERT_EQ(sent.size() - before, 2u);
    // The opt-out header is checked on both the rejected first attempt and the resend, so each
    // attempt follows the flag that is live at the time.
    for (auto i = before; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].header("x-tarnwick-analytics"),
                opted_out ? std::optional<std::string>("off") : std::nullopt);
    }
  }
}

}  // namespace
}  // namespace tarnwick::auth::api
