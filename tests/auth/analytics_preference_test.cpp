// The analytics choice sent to the account service in the background.

#include "auth/api/analytics_preference.h"

#include <gtest/gtest.h>

#include "support/account_test_bed.h"

namespace tarnwick::auth::api {
namespace {

using nlohmann::json;
using testing::Reply;

// Every request lookup in these tests filters on PATCH to this path, so requests made to other
// routes never count.
constexpr const char* ROUTE = "/v1/me/analytics";
// Each failed push logs one line beginning with this prefix, so the tests count the matching lines
// before and after a push to see exactly one new warning.
constexpr const char* WARNING = "failed to sync analytics preference to server: ";

class AnalyticsPreferenceTest : public ::testing::Test {
 protected:
  // Starts the push and waits for the background task to finish.
  void sync_and_settle(bool enabled) {
    // The push runs as a background task on the runtime; without waiting for it to go idle, the
    // requests and logs would be checked before the task had run.
    sync_analytics_preference(bed_.app(), enabled);
    bed_.app().runtime().wait_idle_for_testing();
  }

  testing::AccountTestBed bed_;
};

// With no session stored, the choice is never sent and nothing is logged.
TEST_F(AnalyticsPreferenceTest, SignedOutChoiceStaysLocal) {
  sync_and_settle(false);
  EXPECT_TRUE(bed_.stub.requests().empty());
  EXPECT_TRUE(bed_.test.logs().matching(WARNING).empty());
}

TEST_F(AnalyticsPreferenceTest, ChoiceIsSentOnceForTheSignedInUser) {
  const auto saved = bed_.sign_in("ann@example.com");
  sync_and_settle(false);

  const auto sent = bed_.stub.requests("PATCH", ROUTE);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].json, json({{"enabled", false}}));
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer " + saved.access_token);
  EXPECT_TRUE(bed_.test.logs().matching(WARNING).empty());
}

TEST_F(AnalyticsPreferenceTest, AnonymousSessionsSendTheChoiceToo) {
  bed_.sign_in_anonymously();
  sync_and_settle(true);
  ASSERT_EQ(bed_.stub.requests("PATCH", ROUTE).size(), 1u);
}

// Each case scripts one reply for the route and then pushes; the app records a rejected status or
// an unparsable empty success only as a warning.
TEST_F(AnalyticsPreferenceTest, FailuresAreOnlyLogged) {
  bed_.sign_in("ann@example.com");
  const struct {
    Reply reply;
    std::string message;
  } cases[] = {
      {Reply::text(500, "oops"),
       "Could not sync analytics preference (500 Internal Server Error): oops"},
      {Reply::text(204, ""), "Failed to parse Could not sync analytics preference: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    bed_.stub.script("PATCH", ROUTE, c.reply);
    // Warnings from earlier cases stay in the log, so the count is taken before each push and
    // compared after it.
    const auto before = bed_.test.logs().matching(WARNING).size();

    sync_and_settle(true);

    const auto warnings = bed_.test.logs().matching(WARNING);
    ASSERT_EQ(warnings.size(), before + 1);
    EXPECT_EQ(warnings.back().level, log::Level::Warn);
    EXPECT_EQ(warnings.back().target, "tarnwick_lib::auth::api");
    EXPECT_TRUE(warnings.back().message.starts_with(WARNING + c.message))
        << warnings.back().message;
  }
  // Each case made exactly one request, so a failed push is not retried.
  EXPECT_EQ(bed_.stub.requests("PATCH", ROUTE).size(), std::size(cases));
}

}  // namespace
}  // namespace tarnwick::auth::api
