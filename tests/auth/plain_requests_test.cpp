// The account requests sent without a session: sign-in link, code exchange, token refresh,
// anonymous session and revocation.

#include <gtest/gtest.h>

#include <functional>

#include "auth/api/anonymous_sign_in.h"
#include "auth/api/revocation.h"
#include "auth/api/sign_in.h"
#include "auth/api/token_refresh.h"
#include "support/account_service_stub.h"
#include "support/log_capture.h"
#include "support/scoped_analytics_opt_out.h"
#include "support/test_tokens.h"

namespace tarnwick::auth::api {
namespace {

using nlohmann::json;
using testing::AccountServiceStub;
using testing::Reply;

// Failure text for a request whose connection closes with no answer, as produced by
// Reply::dropped. Each endpoint's message ends with it.
constexpr const char* LOST = "error sending request: Empty reply from server";
// What a 401 maps to for the exchange, refresh and anonymous calls. The sign-in link and
// revocation calls instead report a 401 like any other status.
constexpr const char* EXPIRED = "Session expired. Please sign in again.";

// One plain request, reduced to its failure text (nullopt on success).
struct Endpoint {
  // name labels traces and cases; path is where the stub scripts replies and records requests.
  const char* name;
  const char* path;
  // Runs the request with fixed arguments against the given base URL and returns its failure text,
  // or nullopt.
  std::function<std::optional<std::string>(const ApiClient&, const std::string&)> call;
};

// Collapses an AppResult of any value type to its displayed error, so endpoints that return
// different types share one Endpoint signature.
template <typename T>
std::optional<std::string> failure_of(const error::AppResult<T>& result) {
  if (result) return std::nullopt;
  return result.error().display();
}

// The five endpoints used by every table below; each one POSTs to its path under the base URL.
const Endpoint SIGN_IN_LINK{
    "sign-in link", "/v1/auth/desktop-start", [](const ApiClient& client, const std::string& base) {
      return failure_of(request_magic_link(client, base, "a@b.io", "A", "challenge", "state"));
    }};
const Endpoint EXCHANGE{
    "code exchange", "/v1/auth/desktop-exchange",
    [](const ApiClient& client, const std::string& base) {
      return failure_of(exchange_sign_in_code(client, base, "code", "verifier"));
    }};
const Endpoint REFRESH{
    "token refresh", "/v1/auth/refresh", [](const ApiClient& client, const std::string& base) {
      return failure_of(refresh_session(client, base, "refresh", std::string(64, 'a')));
    }};
const Endpoint ANONYMOUS{"anonymous session", "/v1/auth/anonymous",
                         [](const ApiClient& client, const std::string& base) {
                           return failure_of(anonymous_sign_in(client, base, "hash"));
                         }};
const Endpoint REVOKE{"sign-out", "/v1/auth/revoke",
                      [](const ApiClient& client, const std::string& base) {
                        return failure_of(revoke_desktop_session(client, base, "refresh"));
                      }};

// stub_ records every request; client_ is built once per test; logs_ captures log output while the
// fixture lives.
class PlainRequestsTest : public ::testing::Test {
 protected:
  AccountServiceStub stub_;
  std::shared_ptr<ApiClient> client_ = build_api_client();
  testing::LogCapture logs_;
};

// Each row gives an endpoint, the replies scripted in order, the expected failure text (nullopt
// for success) and how many requests reach the stub. Only exchange and refresh resend after a
// dropped reply, so they make two attempts, and whatever the resend gets, a second drop or an HTTP
// error, is what gets reported. Revocation never reads the reply body. A 429 on the sign-in link
// has its own message. Parse failures quote the decoder, including its depth limit for 50,000
// nested arrays.
TEST_F(PlainRequestsTest, EachFailureGivesItsEndpointsMessage) {
  const struct {
    const Endpoint& endpoint;
    std::vector<Reply> replies;
    std::optional<std::string> message;
    std::size_t attempts;
  } cases[] = {
      {SIGN_IN_LINK,
       {Reply::text(429, "slow down")},
       "Too many sign-in links were requested. Please wait and try again.",
       1},
      {SIGN_IN_LINK,
       {Reply::text(500, "boom")},
       "Sign-in request failed (500 Internal Server Error): boom",
       1},
      {SIGN_IN_LINK, {Reply::text(401, "")}, "Sign-in request failed (401 Unauthorized): ", 1},
      {SIGN_IN_LINK,
       {Reply::json(200, json::object())},
       "Failed to parse sign-in response: error decoding response body: missing field `message`",
       1},
      {SIGN_IN_LINK,
       {Reply::text(200, std::string(50'000, '[') + std::string(50'000, ']'))},
       "Failed to parse sign-in response: error decoding response body: JSON nested too deeply",
       1},
      {SIGN_IN_LINK, {Reply::dropped()}, std::string("Sign-in request failed: ") + LOST, 1},
      {EXCHANGE, {Reply::text(401, "no")}, EXPIRED, 1},
      {EXCHANGE,
       {Reply::text(400, "bad code")},
       "Could not finish sign-in (400 Bad Request): bad code",
       1},
      {EXCHANGE,
       {Reply::json(200, {{"accessToken", "a"}})},
       "Failed to parse sign-in response: error decoding response body: missing field "
       "`refreshToken`",
       1},
      {EXCHANGE,
       {Reply::dropped(), Reply::dropped()},
       std::string("Could not finish sign-in: ") + LOST,
       2},
      {EXCHANGE,
       {Reply::dropped(), Reply::text(500, "")},
       "Could not finish sign-in (500 Internal Server Error): ",
       2},
      {REFRESH, {Reply::text(401, "")}, EXPIRED, 1},
      {REFRESH,
       {Reply::text(503, "down")},
       "Could not refresh sign-in (503 Service Unavailable): down",
       1},
      {REFRESH,
       {Reply::json(200, {{"accessToken", "a"}})},
       "Failed to parse refreshed sign-in: error decoding response body: missing field "
       "`refreshToken`",
       1},
      {REFRESH,
       {Reply::dropped(), Reply::dropped()},
       std::string("Could not refresh sign-in: ") + LOST,
       2},
      {ANONYMOUS, {Reply::text(401, "")}, EXPIRED, 1},
      {ANONYMOUS,
       {Reply::text(500, "x")},
       "Anonymous sign-in failed (500 Internal Server Error): x",
       1},
      {ANONYMOUS,
       {Reply::json(200, json::object())},
       "Failed to parse anonymous sign-in: error decoding response body: missing field "
       "`accessToken`",
       1},
      {ANONYMOUS, {Reply::dropped()}, std::string("Anonymous sign-in failed: ") + LOST, 1},
      {REVOKE,
       {Reply::text(500, "not read")},
       "Could not revoke sign-in (500 Internal Server Error)",
       1},
      {REVOKE, {Reply::text(401, "")}, "Could not revoke sign-in (401 Unauthorized)", 1},
      {REVOKE, {Reply::text(204, "")}, std::nullopt, 1},
      {REVOKE, {Reply::text(200, "not json")}, std::nullopt, 1},
      {REVOKE, {Reply::dropped()}, std::string("Could not revoke sign-in: ") + LOST, 1},
  };
  for (const auto& c : cases) {
    // A fresh stub for each row, so scripted replies and recorded requests do not carry over
    // between rows.
    AccountServiceStub stub;
    SCOPED_TRACE(std::string(c.endpoint.name) + " -> " + c.message.value_or("success"));
    for (const auto& reply : c.replies) stub.script("POST", c.endpoint.path, reply);

    // The shared client_ is reused for every row; only the stub's base URL changes.
    EXPECT_EQ(c.endpoint.call(*client_, stub.base_url()), c.message);
    // Pins the retry count: the sign-in link and anonymous calls see one request even after a
    // dropped reply.
    EXPECT_EQ(stub.requests().size(), c.attempts);
  }
}

// Only exchange and refresh are covered here. After a lost reply they resend once with an
// identical body and headers, and log exactly one Warn entry under target
// "tarnwick_lib::auth::api", whose text ends with the transport error.
TEST_F(PlainRequestsTest, LostAnswerIsResentOnceIdenticallyWithAWarning) {
  const struct {
    const Endpoint& endpoint;
    Reply answer;
    const char* warning;
  } cases[] = {
      {EXCHANGE, Reply::json(200, {{"accessToken", "a"}, {"refreshToken", "r"}}),
       "sign-in exchange response was lost; retrying once: "},
      {REFRESH, Reply::json(200, {{"accessToken", "a"}, {"refreshToken", "r"}}),
       "refresh response was lost; retrying once: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint.name);
    AccountServiceStub stub;
    // A capture local to this row, so the warning count covers this endpoint alone.
    testing::LogCapture logs;
    stub.script("POST", c.endpoint.path, Reply::dropped());
    stub.script("POST", c.endpoint.path, c.answer);

    EXPECT_EQ(c.endpoint.call(*client_, stub.base_url()), std::nullopt);

    const auto sent = stub.requests();
    ASSERT_EQ(sent.size(), 2u);
    // Sending the same body means a refresh resend carries the same rotation id. The later refresh
    // test shows that such a resend is answered with the same token.
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(sent[0].headers, sent[1].headers);
    const auto warnings = logs.matching("response was lost");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, std::string(c.warning) + LOST);
    EXPECT_EQ(warnings[0].level, log::Level::Warn);
    EXPECT_EQ(warnings[0].target, "tarnwick_lib::auth::api");
  }
}

// With the analytics opt-out on, all five requests are sent and their results ignored. Only the
// anonymous-session request carries "x-tarnwick-analytics: off". None carries Authorization, and
// every one carries the stable channel header.
TEST_F(PlainRequestsTest, OnlyTheAnonymousSessionHonoursTheOptOut) {
  testing::ScopedAnalyticsOptOut opted_out(true);
  for (const auto* endpoint : {&SIGN_IN_LINK, &EXCHANGE, &REFRESH, &ANONYMOUS, &REVOKE}) {
    (void)endpoint->call(*client_, stub_.base_url());
  }
  for (const auto& request : stub_.requests()) {
    SCOPED_TRACE(request.path);
    EXPECT_EQ(request.header("x-tarnwick-analytics"), request.path == "/v1/auth/anonymous"
                                                          ? std::optional<std::string>("off")
                                                          : std::nullopt);
    EXPECT_EQ(request.header("Authorization"), std::nullopt);
    EXPECT_EQ(request.header("x-tarnwick-channel"), "stable");
  }
}

// The base URL ends in "//" and the request still arrives at /v1/auth/desktop-start. The address
// is trimmed and lower-cased, the name is trimmed, and the body is compact JSON with its keys in
// alphabetical order.
TEST_F(PlainRequestsTest, SignInLinkSendsTheNormalisedAddressAndTrimmedName) {
  const auto message = request_magic_link(*client_, stub_.base_url() + "//", "  Ann@Example.COM ",
                                          "  Ann Lee ", "challenge", "state");

  ASSERT_TRUE(message) << message.error().display();
  EXPECT_EQ(*message, "Check your email for a sign-in link.");
  const auto sent = stub_.requests("POST", "/v1/auth/desktop-start");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(
      sent[0].body,
      R"({"codeChallenge":"challenge","email":"ann@example.com","name":"Ann Lee","state":"state"})");
}

// An address without "@" is refused locally with Kind::Invalid, and no request is made.
TEST_F(PlainRequestsTest, SignInLinkRefusesAnAddressWithoutAtSign) {
  const auto refused = request_magic_link(*client_, stub_.base_url(), " nobody ", "", "c", "s");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), error::AppError::Kind::Invalid);
  EXPECT_EQ(refused.error().display(), "Enter a valid email address.");
  EXPECT_TRUE(stub_.requests().empty());

  // A lone "@" is left to the service to judge.
  EXPECT_TRUE(request_magic_link(*client_, stub_.base_url(), "@", "   ", "c", "s"));
  // A lone "@" is sent on, and a whitespace-only name arrives as an empty string.
  EXPECT_EQ(stub_.requests().at(0).json["name"], "");
}

// The whole flow: the challenge is derived from a 43-character verifier, the stub keeps the
// emailed link's code and state, and the exchange gives a named, non-anonymous session with no
// rotation id. A code works only once. Refreshing with a rotation id gives a new token; repeating
// that refresh with the same id gives the same token; a different id with the old token is treated
// as expired.
TEST_F(PlainRequestsTest, SignInCompletesAgainstTheStandIn) {
  const std::string verifier(43, 'v');
  ASSERT_TRUE(request_magic_link(*client_, stub_.base_url(), "ann@example.com", "Ann",
                                 testing::s256_challenge(verifier), "state-1"));
  const auto link = stub_.last_sign_in_link();
  ASSERT_TRUE(link);
  EXPECT_EQ(link->state, "state-1");

  const auto signed_in = exchange_sign_in_code(*client_, stub_.base_url(), link->code, verifier);
  ASSERT_TRUE(signed_in) << signed_in.error().display();
  const auto session = session_from(*signed_in);
  EXPECT_EQ(session.user_email, "ann@example.com");
  EXPECT_EQ(session.user_name, "Ann");
  EXPECT_FALSE(session.anonymous);
  EXPECT_FALSE(session.refresh_rotation_id);

  // The code works once; the refresh rotates the token, and a resend of that refresh is answered
  // alike.
  EXPECT_FALSE(exchange_sign_in_code(*client_, stub_.base_url(), link->code, verifier));
  const auto rotation = std::string(64, 'f');
  const auto refreshed =
      refresh_session(*client_, stub_.base_url(), *session.refresh_token, rotation);
  ASSERT_TRUE(refreshed) << refreshed.error().display();
  EXPECT_NE(refreshed->refresh_token, *session.refresh_token);
  const auto again = refresh_session(*client_, stub_.base_url(), *session.refresh_token, rotation);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->refresh_token, refreshed->refresh_token);
  EXPECT_EQ(
      refresh_session(*client_, stub_.base_url(), *session.refresh_token, std::string(64, '0'))
          .error()
          .display(),
      EXPIRED);
}

// Anonymous sign-in sends only the device hash. It gets back an access token with three
// dot-separated parts, and no refresh token or email.
TEST_F(PlainRequestsTest, AnonymousSessionHasOnlyAnAccessToken) {
  const auto session = anonymous_sign_in(*client_, stub_.base_url(), std::string(64, 'd'));

  ASSERT_TRUE(session) << session.error().display();
  EXPECT_TRUE(session->anonymous);
  EXPECT_FALSE(session->refresh_token);
  EXPECT_FALSE(session->user_email);
  EXPECT_EQ(std::count(session->access_token.begin(), session->access_token.end(), '.'), 2);
  EXPECT_EQ(stub_.requests().at(0).json, json({{"deviceHash", std::string(64, 'd')}}));
}

}  // namespace
}  // namespace tarnwick::auth::api
