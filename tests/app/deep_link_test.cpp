#include "app/deep_link.h"

#include <gtest/gtest.h>

#include "app/loggable_link.h"
#include "storage/auth_tokens.h"
#include "support/account_test_bed.h"

namespace tarnwick {
namespace {

TEST(DeepLinkTest, OnlyTheSchemeAndHostOfALinkReachTheLog) {
  const std::pair<const char*, const char*> cases[] = {
      {"tarnwick://open", "tarnwick://open"},
      {"TarnWick://Open", "tarnwick://open"},
      {"tarnwick://auth/callback?code=one-time&state=abc", "tarnwick://auth (rest redacted)"},
      {"tarnwick://open#BAREFRAGMENT", "tarnwick://open (rest redacted)"},
      {"tarnwick://open?", "tarnwick://open (rest redacted)"},
      {"tarnwick://u:SECRET@host/x", "tarnwick://host (rest redacted)"},
      {"tarnwick://host:8080", "tarnwick://host (rest redacted)"},
      {"tarnwick://[::1]:80/x", "tarnwick://[::1] (rest redacted)"},
      {"tarnwick://open/PATHSECRET", "tarnwick://open (rest redacted)"},
      {"tarnwick:PATHSECRET", "tarnwick: (rest redacted)"},
      {"tarnwick://ho%0Ast/x", "tarnwick://<redacted> (rest redacted)"},
      {"tarnwick://ho\nst", "tarnwick://<redacted> (rest redacted)"},
      {"tar\nwick://open", "<redacted>"},
      {"no scheme", "<redacted>"},
  };
  for (const auto& [url, logged] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(deep_link::loggable_link(url), logged);
  }
}

class DeepLinkHandlerTest : public ::testing::Test {
 protected:
  shell::App& app() { return bed.app(); }
  std::size_t logged(std::string_view text) { return bed.test.logs().matching(text).size(); }

  testing::AccountTestBed bed;
};

TEST_F(DeepLinkHandlerTest, OtherLinksAreOnlyLoggedAndBadPayloadsIgnored) {
  deep_link::attach_deep_link_handler(app());
  for (const auto& payload : {nlohmann::json::parse(R"({"url": "tarnwick://open"})"),
                              nlohmann::json::parse(R"("tarnwick://open")"),
                              nlohmann::json::parse(R"(["not a url", 3])")}) {
    ASSERT_TRUE(app().events().emit(deep_link::DEEP_LINK_EVENT, payload));
  }
  EXPECT_EQ(logged("deep link opened"), 0u);
  EXPECT_EQ(logged("deep link ignored: not an absolute URL"), 2u);
  EXPECT_EQ(logged("not a url"), 0u);

  ASSERT_TRUE(
      app().events().emit(deep_link::DEEP_LINK_EVENT,
                          nlohmann::json::array({"tarnwick://open?x=1", "tarnwick://settings"})));
  app().runtime().wait_idle_for_testing();
  EXPECT_EQ(logged("deep link opened: tarnwick://open (rest redacted)"), 1u);
  EXPECT_EQ(logged("x=1"), 0u);
  EXPECT_EQ(logged("deep link opened: tarnwick://settings"), 1u);
  EXPECT_TRUE(bed.stub.requests().empty());
  EXPECT_TRUE(bed.test.pages().events_named("auth:error").empty());
}

TEST_F(DeepLinkHandlerTest, ALinkMentioningTheCallbackAnywhereCompletesTheSignIn) {
  ASSERT_TRUE(
      bed.test.invoke("request_sign_in_link", {{"email", "ada@example.com"}, {"name", "Ada"}}));
  const auto link = bed.stub.last_sign_in_link();
  ASSERT_TRUE(link);
  deep_link::attach_deep_link_handler(app());

  ASSERT_TRUE(app().events().emit(
      deep_link::DEEP_LINK_EVENT,
      nlohmann::json::array(
          {"tarnwick://done?next=auth/callback&code=" + link->code + "&state=" + link->state})));

  ASSERT_TRUE(bed.test.pages().wait_for("auth:updated"));
  EXPECT_EQ(bed.test.pages().events_named("auth:updated")[0].payload.value("email", ""),
            "ada@example.com");
  EXPECT_EQ(logged(link->code), 0u);
}

// Anyone can hand the desktop links of our scheme: one that is no URL among them must not cost
// the user the sign-in link they clicked.
TEST_F(DeepLinkHandlerTest, ABadLinkInABatchLeavesTheOthersHandled) {
  ASSERT_TRUE(
      bed.test.invoke("request_sign_in_link", {{"email", "ada@example.com"}, {"name", "Ada"}}));
  const auto link = bed.stub.last_sign_in_link();
  ASSERT_TRUE(link);

  deep_link::handle_deep_links(
      app(), nlohmann::json::array(
                 {"tarnwick://open", "::: no url", 42, nullptr,
                  "tarnwick://auth/callback?code=" + link->code + "&state=" + link->state,
                  "tarnwick://ho st/x"}));

  ASSERT_TRUE(bed.test.pages().wait_for("auth:updated"));
  EXPECT_EQ(bed.test.pages().events_named("auth:updated")[0].payload.value("email", ""),
            "ada@example.com");
  EXPECT_EQ(logged("deep link opened: tarnwick://open"), 1u);
  EXPECT_EQ(logged("deep link opened: tarnwick://auth (rest redacted)"), 1u);
  EXPECT_EQ(logged("deep link ignored: not an absolute URL"), 4u);
  EXPECT_EQ(logged("no url"), 0u);
}

TEST_F(DeepLinkHandlerTest, AFailedSignInCallbackIsLoggedStoredAndBroadcastOnce) {
  ASSERT_TRUE(storage::auth_tokens::save_pending_desktop_auth(bed.test.keychain(),
                                                              {"verifier", "state-1", bed.now()}));
  deep_link::handle_deep_links(app(),
                               nlohmann::json::array({"tarnwick://auth/callback?error=denied"}));
  ASSERT_TRUE(bed.test.pages().wait_for("auth:error"));
  app().runtime().wait_idle_for_testing();

  const auto warnings = bed.test.logs().matching("auth callback failed: ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "auth callback failed: denied");
  EXPECT_EQ(warnings[0].level, log::Level::Warn);
  const auto errors = bed.test.pages().events_named("auth:error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].payload, "denied");
  EXPECT_EQ(bed.test.state().auth_error.lock().value()->value_or(""), "denied");
}

}  // namespace
}  // namespace tarnwick
