/*
 * Tests two account steps of onboarding against an AccountTestBed, whose HTTP stub records
 * requests and can be scripted with replies. ensure_anonymous_session signs in anonymously when no
 * session is stored or only a placeholder is, and replaces an expired anonymous session only when
 * forced. A real account is never replaced, and a failure saves nothing. link_device_in_background
 * sends this device's hash for an account session only; a refusal is logged and nothing else.
 */
#include "commands/onboarding.h"

#include <gtest/gtest.h>

#include "support/account_test_bed.h"
#include "support/scoped_analytics_opt_out.h"

namespace tarnwick::commands::onboarding {
namespace {

using nlohmann::json;
using testing::Reply;

// Endpoint of the anonymous sign-in; sign_ins counts POSTs to it.
constexpr const char* ANONYMOUS = "/v1/auth/anonymous";

class EnsureAnonymousSessionTest : public ::testing::Test {
 protected:
  std::expected<json, std::string> ensure(bool force) {
    return bed_.test.invoke("ensure_anonymous_session", {{"force", force}});
  }
  std::size_t sign_ins() const { return bed_.stub.requests("POST", ANONYMOUS).size(); }

  testing::AccountTestBed bed_;
};

TEST_F(EnsureAnonymousSessionTest, DeviceWithoutSessionSignsInAnonymously) {
  testing::ScopedAnalyticsOptOut opted_out(true);

  // Success answers null; the session is saved rather than returned.
  EXPECT_EQ(ensure(false), json(nullptr));

  const auto sent = bed_.stub.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, ANONYMOUS);
  ASSERT_TRUE(sent[0].json.contains("deviceHash"));
  // The body holds nothing but the device hash, which is 64 characters long.
  EXPECT_EQ(sent[0].json.size(), 1u);
  EXPECT_EQ(sent[0].json["deviceHash"].get<std::string>().size(), 64u);
  // The analytics opt-out travels as a header, and no Authorization header is sent since there is
  // no session yet.
  EXPECT_EQ(sent[0].header("x-tarnwick-analytics"), "off");
  EXPECT_EQ(sent[0].header("Authorization"), std::nullopt);
  const auto saved = bed_.stored_session();
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->anonymous);
  // An anonymous session is saved without a refresh token.
  EXPECT_EQ(saved->refresh_token, std::nullopt);
  // No auth:updated event is sent to pages by this sign-in.
  EXPECT_TRUE(bed_.test.pages().events_named("auth:updated").empty());
}

TEST_F(EnsureAnonymousSessionTest, RealAccountIsNeverReplaced) {
  // An account session, even one made with the same -10 argument that gives the expired anonymous
  // session below, is kept whether or not force is set.
  const auto account = bed_.sign_in("ann@example.com", -10);
  for (const bool force : {false, true}) {
    EXPECT_EQ(ensure(force), json(nullptr));
  }
  EXPECT_EQ(sign_ins(), 0u);
  EXPECT_EQ(bed_.stored_session(), account);
}

TEST_F(EnsureAnonymousSessionTest, ExpiredAnonymousSessionIsReplacedOnlyWhenForced) {
  const auto expired = bed_.sign_in_anonymously(-10);
  // Unforced, the expired anonymous session is left as stored.
  EXPECT_EQ(ensure(false), json(nullptr));
  EXPECT_EQ(sign_ins(), 0u);
  EXPECT_EQ(bed_.stored_session(), expired);

  EXPECT_EQ(ensure(true), json(nullptr));
  EXPECT_EQ(sign_ins(), 1u);
  const auto replaced = bed_.stored_session();
  ASSERT_TRUE(replaced && replaced->anonymous);
  // The forced call saves a new anonymous session with a different access token.
  EXPECT_NE(replaced->access_token, expired.access_token);
}

TEST_F(EnsureAnonymousSessionTest, FreshAnonymousSessionIsKeptEvenWhenForced) {
  const auto fresh = bed_.sign_in_anonymously();
  EXPECT_EQ(ensure(true), json(nullptr));
  EXPECT_EQ(sign_ins(), 0u);
  EXPECT_EQ(bed_.stored_session(), fresh);
}

TEST_F(EnsureAnonymousSessionTest, DevelopmentPlaceholderIsReplaced) {
  // A stored session with only an access token and not marked anonymous is replaced even without
  // force.
  auth::session::AuthTokens placeholder;
  placeholder.access_token = "qa-offline-ticket";
  bed_.save(placeholder);

  EXPECT_EQ(ensure(false), json(nullptr));

  EXPECT_EQ(sign_ins(), 1u);
  EXPECT_TRUE(bed_.stored_session()->anonymous);
}

TEST_F(EnsureAnonymousSessionTest, FailuresLeaveNothingSaved) {
  {
    SCOPED_TRACE("answer without a token");
    // A 200 answer without accessToken fails to parse, and nothing is saved.
    bed_.stub.script("POST", ANONYMOUS, Reply::json(200, {{"token", "x"}}));
    EXPECT_EQ(ensure(false),
              std::unexpected(std::string("Failed to parse anonymous sign-in: error decoding "
                                          "response body: missing field `accessToken`")));
  }
  {
    SCOPED_TRACE("service down");
    bed_.stub.script("POST", ANONYMOUS, Reply::text(503, "down"));
    EXPECT_EQ(
        ensure(false),
        std::unexpected(std::string("Anonymous sign-in failed (503 Service Unavailable): down")));
  }
  {
    SCOPED_TRACE("no device hash");
    // Without the machine id file the device hash cannot be computed, so this call fails before
    // any request.
    std::filesystem::remove(bed_.test.machine_id_file());
    EXPECT_EQ(ensure(false),
              std::unexpected(std::string("ioreg failed: No such file or directory")));
  }
  // Only the first two failures reached the service.
  EXPECT_EQ(sign_ins(), 2u);
  EXPECT_EQ(bed_.stored_session(), std::nullopt);
}

TEST_F(EnsureAnonymousSessionTest, ForceIsRequired) {
  // Without the force key the call is refused before any request is made.
  const auto refused = bed_.test.invoke("ensure_anonymous_session");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("missing required key force"), std::string::npos)
      << refused.error();
  EXPECT_TRUE(bed_.stub.requests().empty());
}

class DeviceLinkTest : public ::testing::Test {
 protected:
  // Starts the link and waits until its task has ended.
  void link() {
    // The link runs as a background task, so wait up to ten seconds for the runtime's tasks to go
    // idle before checking.
    link_device_in_background(bed_.app());
    ASSERT_TRUE(bed_.app().runtime().wait_tasks_idle_for_testing(std::chrono::seconds(10)));
  }
  std::size_t warnings() {
    return bed_.test.logs().matching("device link after sign-in failed").size();
  }

  testing::AccountTestBed bed_;
};

TEST_F(DeviceLinkTest, AnAccountSessionLinksThisDevice) {
  bed_.sign_in("ann@example.com");
  link();
  const auto sent = bed_.stub.requests("POST", "/v1/auth/link");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].json.size(), 1u);
  EXPECT_EQ(sent[0].json["deviceHash"].get<std::string>().size(), 64u);
  // The link is authorised with the account's bearer token.
  EXPECT_TRUE(sent[0].header("Authorization").value_or("").starts_with("Bearer "));
  EXPECT_EQ(warnings(), 0u);
}

TEST_F(DeviceLinkTest, WithoutAnAccountNothingIsSentOrLogged) {
  // Three cases send nothing and log nothing: no session, an anonymous session, and an account
  // whose device hash cannot be computed.
  link();
  bed_.sign_in_anonymously();
  link();
  bed_.sign_in("ann@example.com");
  std::filesystem::remove(bed_.test.machine_id_file());
  link();
  EXPECT_TRUE(bed_.stub.requests("POST", "/v1/auth/link").empty());
  EXPECT_EQ(warnings(), 0u);
}

TEST_F(DeviceLinkTest, RefusalsAreOnlyLogged) {
  // Both an answer with ok false and a 503 count as refusals.
  const Reply refusals[] = {Reply::json(200, {{"ok", false}}), Reply::text(503, "down")};
  bed_.sign_in("ann@example.com");
  std::size_t logged = 0;
  for (const auto& reply : refusals) {
    bed_.stub.script("POST", "/v1/auth/link", reply);
    link();
    const auto records = bed_.test.logs().matching("device link after sign-in failed: ");
    // Each refusal adds exactly one log record.
    ASSERT_EQ(records.size(), ++logged);
    EXPECT_TRUE(
        records.back().message.starts_with("device link after sign-in failed: Device link failed"))
        << records.back().message;
    // The record is logged under this module's LOG_TARGET.
    EXPECT_EQ(records.back().target, LOG_TARGET);
  }
  // A refusal sends no auth:updated event to pages.
  EXPECT_TRUE(bed_.test.pages().events_named("auth:updated").empty());
}

}  // namespace
}  // namespace tarnwick::commands::onboarding
