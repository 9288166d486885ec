// The requests made for a signed-in user: the authenticated JSON requests, the username change and
// the words push and pull.

#include <gtest/gtest.h>

#include "auth/api/authenticated_request.h"
#include "auth/api/base_address.h"
#include "auth/api/username_change.h"
#include "auth/api/words_transfer.h"
#include "support/account_service_stub.h"
#include "support/scoped_analytics_opt_out.h"

namespace tarnwick::auth::api {
namespace {

using nlohmann::json;
using testing::AccountServiceStub;
using testing::Reply;

// The message a dropped reply yields, used as the prefix or suffix of the expected errors.
constexpr const char* LOST = "error sending request: Empty reply from server";

class AccountRequestsTest : public ::testing::Test {
 protected:
  // Joins the service's base address with an endpoint path.
  std::string url(std::string_view path) const { return endpoint_url(stub_.base_url(), path); }

  AccountServiceStub stub_;
  std::shared_ptr<ApiClient> client_ = build_api_client();
  // Each test gets a session for ann from the service, and its requests carry that token.
  std::string token_ = stub_.create_session("ann@example.com").access_token;
};

TEST_F(AccountRequestsTest, AuthenticatedRequestCarriesBearerOptOutAndJsonBody) {
  // Runs once with the opt-out flag off and once with it on. The analytics header appears, as off,
  // only when opted out, while the channel header is sent both times.
  for (const bool opted_out : {false, true}) {
    SCOPED_TRACE(opted_out);
    testing::ScopedAnalyticsOptOut flag(opted_out);
    const auto answer = send_authenticated_json(*client_, Method::Patch, url("/v1/me/analytics"),
                                                token_, json{{"enabled", !opted_out}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);

    const auto seen = stub_.requests().back();
    EXPECT_EQ(seen.method, "PATCH");
    EXPECT_EQ(seen.header("Authorization"), "Bearer " + token_);
    EXPECT_EQ(seen.header("x-tarnwick-analytics"),
              opted_out ? std::optional<std::string>("off") : std::nullopt);
    EXPECT_EQ(seen.json, json({{"enabled", !opted_out}}));
    EXPECT_EQ(seen.header("x-tarnwick-channel"), "stable");
  }
}

TEST_F(AccountRequestsTest, StandInRefusesExpiredAndUnknownTokens) {
  // Minted with an expiry one second in the past.
  const auto expired =
      stub_.mint_access_token("user-1", runtime::system_clock().unix_seconds() - 1);
  for (const auto& token : {expired, std::string("forged")}) {
    const auto answer = send_authenticated_json(*client_, Method::Post, url("/v1/repolish"), token,
                                                json{{"text", "x"}});
    // A refused token still yields an answer, with status 401; only judging that answer turns it
    // into an error.
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 401);
  }
}

TEST_F(AccountRequestsTest, AuthenticatedRequestWithoutBodySendsNone) {
  ASSERT_TRUE(send_authenticated_json(*client_, Method::Delete, url("/v1/me/avatar"), token_));
  const auto seen = stub_.requests().back();
  // With no JSON given, the request has an empty body and no Content-Type header.
  EXPECT_EQ(seen.body, "");
  EXPECT_EQ(seen.header("Content-Type"), std::nullopt);
}

TEST_F(AccountRequestsTest, AuthenticatedAnswersAreJudgedWithTheContext) {
  const struct {
    Reply reply;
    std::string message;
  } cases[] = {
      {Reply::text(500, "boom"), "Could not remove your avatar (500 Internal Server Error): boom"},
      {Reply::text(401, "no"), "Session expired. Please sign in again."},
      {Reply::text(204, ""),
       "Failed to parse Could not remove your avatar: error decoding response body: "},
      {Reply::json(200, {{"avatarUrl", 5}}),
       "Failed to parse Could not remove your avatar: error decoding response body: invalid type "
       "for field "
       "`avatarUrl`: expected a string or null"},
      {Reply::dropped(), std::string("Could not remove your avatar: ") + LOST},
  };
  // Every failure is of kind Auth. A 401 gives the session-expired message whatever the context,
  // an empty 204 and a mistyped avatarUrl fail decoding, and a dropped reply is prefixed with the
  // context's wording. Messages are compared by prefix because decoding errors continue past it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    stub_.script("DELETE", "/v1/me/avatar", c.reply);
    const auto judged = judge_authenticated_answer<AvatarResponse>(
        send_authenticated_json(*client_, Method::Delete, url("/v1/me/avatar"), token_),
        AVATAR_REMOVAL_CONTEXT);
    ASSERT_FALSE(judged);
    EXPECT_EQ(judged.error().kind(), error::AppError::Kind::Auth);
    EXPECT_TRUE(judged.error().display().starts_with(c.message)) << judged.error().display();
  }
}

TEST_F(AccountRequestsTest, AuthenticatedAnswersDecodeIntoTheRecord) {
  const auto removed = judge_authenticated_answer<AvatarResponse>(
      send_authenticated_json(*client_, Method::Delete, url("/v1/me/avatar"), token_),
      AVATAR_REMOVAL_CONTEXT);
  ASSERT_TRUE(removed) << removed.error().display();
  // The service's default answer to avatar removal carries no avatar URL.
  EXPECT_EQ(removed->avatar_url, std::nullopt);

  const auto deleted = judge_authenticated_answer<DeleteAccountResponse>(
      send_authenticated_json(*client_, Method::Delete, url("/v1/me"), token_,
                              json{{"confirmEmail", " Ann@example.com"}}),
      DELETE_ACCOUNT_CONTEXT);
  // A confirmation with a leading space and a capital letter is answered ok false with a reason,
  // and that answer still decodes.
  ASSERT_TRUE(deleted);
  EXPECT_FALSE(deleted->ok);
  EXPECT_TRUE(deleted->reason);
}

TEST_F(AccountRequestsTest, DeviceLinkFailsWhenTheServiceSaysNotOk) {
  stub_.script("POST", "/v1/auth/link", Reply::json(200, {{"ok", false}}));
  const auto refused = judge_authenticated_answer<LinkResponse>(
      send_authenticated_json(*client_, Method::Post, url("/v1/auth/link"), token_,
                              json{{"deviceHash", "h"}}),
      DEVICE_LINK_CONTEXT);
  ASSERT_TRUE(refused);
  // A 200 answer that says ok false decodes fine; check_device_link is what turns it into the
  // failure.
  EXPECT_EQ(check_device_link(*refused).error().display(), "Device link failed");

  stub_.script("POST", "/v1/auth/link", Reply::json(200, {{"ok", true}, {"linked", "yes"}}));
  const auto linked = judge_authenticated_answer<LinkResponse>(
      send_authenticated_json(*client_, Method::Post, url("/v1/auth/link"), token_,
                              json{{"deviceHash", "h"}}),
      DEVICE_LINK_CONTEXT);
  ASSERT_TRUE(linked);
  EXPECT_TRUE(check_device_link(*linked));
}

TEST_F(AccountRequestsTest, UsernameAnswersGiveTheirMessages) {
  const struct {
    Reply reply;
    std::string message;
  } cases[] = {
      {Reply::json(409, {{"error", "their text"}}), "That username is taken."},
      {Reply::json(422, {{"error", "Too short."}}), "Too short."},
      {Reply::text(422, ""), "Could not update your username (422 Unprocessable Entity)."},
      {Reply::text(401, ""), "Could not update your username (401 Unauthorized)."},
      {Reply::json(500, {{"error", nullptr}}),
       "Could not update your username (500 Internal Server Error)."},
      {Reply::json(500, json::array({"error"})),
       "Could not update your username (500 Internal Server Error)."},
      {Reply::json(200, {{"name", "x"}}),
       "Failed to parse username response: error decoding response body: missing field `username`"},
      {Reply::dropped(), std::string("Could not update your username: ") + LOST},
  };
  // A 409 gets a fixed message whatever error text the service sends, and a 422 uses the service's
  // text when it has one. Otherwise the message names the status, even for a 401, and a null error
  // or a non-object body falls back to it as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    stub_.script("POST", "/v1/me/username", c.reply);
    const auto changed = send_username_change(*client_, stub_.base_url(), token_, "ann");
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().display(), c.message);
  }
  // One request per case: a failed change is not sent again.
  EXPECT_EQ(stub_.requests("POST", "/v1/me/username").size(), std::size(cases));
}

TEST_F(AccountRequestsTest, UsernameIsSentAsGivenWithBearerOnly) {
  testing::ScopedAnalyticsOptOut opted_out(true);
  // A trailing slash on the base address is accepted, and the name is sent and returned with its
  // spaces untouched.
  const auto changed = send_username_change(*client_, stub_.base_url() + "/", token_, " Ann ");

  ASSERT_TRUE(changed) << changed.error().display();
  EXPECT_EQ(changed->username, " Ann ");
  const auto seen = stub_.requests("POST", "/v1/me/username").at(0);
  EXPECT_EQ(seen.json, json({{"username", " Ann "}}));
  EXPECT_EQ(seen.header("Authorization"), "Bearer " + token_);
  // Even when opted out, the username change carries no analytics header.
  EXPECT_EQ(seen.header("x-tarnwick-analytics"), std::nullopt);
}

TEST_F(AccountRequestsTest, WordsPushSendsTheDocumentAndReadsUpdatedAt) {
  testing::ScopedAnalyticsOptOut opted_out(true);
  const WordsUpload words{
      .vocabulary = {"TarnWick"},
      .snippets = json::parse(R"([{"id":"1","name":"n","trigger":"t","expansion":"e"}])"),
      .cue = "tarn insert"};

  const auto updated_at = push_words(*client_, stub_.base_url(), token_, words);

  ASSERT_TRUE(updated_at) << updated_at.error().display();
  EXPECT_GT(*updated_at, 0);
  const auto seen = stub_.requests("PUT", "/v1/me/words").at(0);
  // The exact bytes sent, with keys in alphabetical order, inside the snippets too.
  EXPECT_EQ(
      seen.body,
      R"({"cue":"tarn insert","snippets":[{"expansion":"e","id":"1","name":"n","trigger":"t"}],"vocabulary":["TarnWick"]})");
  EXPECT_EQ(seen.header("x-tarnwick-analytics"), "off");

  // The pull gets the copy just pushed, and never carries the opt-out header.
  const auto pulled = pull_words(*client_, stub_.base_url(), token_);
  ASSERT_TRUE(pulled) << pulled.error().display();
  EXPECT_EQ(pulled->vocabulary, words.vocabulary);
  EXPECT_EQ(pulled->snippets, words.snippets);
  // The pulled timestamp equals the one the push returned, so the pull reads back the stored copy.
  EXPECT_EQ(pulled->updated_at, *updated_at);
  EXPECT_EQ(stub_.requests("GET", "/v1/me/words").at(0).header("x-tarnwick-analytics"),
            std::nullopt);
}

TEST_F(AccountRequestsTest, WordsFailuresAreSyncErrors) {
  const struct {
    const char* method;
    Reply reply;
    std::string message;
  } cases[] = {
      {"PUT", Reply::text(401, ""), "words push failed (401 Unauthorized)"},
      {"PUT", Reply::text(200, "nope"), "error decoding response body: "},
      {"PUT", Reply::dropped(), LOST},
      {"GET", Reply::text(500, "body"), "words pull failed (500 Internal Server Error)"},
      {"GET", Reply::json(200, {{"updatedAt", 1.5}}), "error decoding response body: "},
      {"GET", Reply::dropped(), LOST},
  };
  // Every push and pull failure is of kind Sync. A 200 whose text is not JSON fails decoding, and
  // so does an updatedAt of 1.5.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    stub_.script(c.method, "/v1/me/words", c.reply);
    // Each case scripts its method's reply, then calls push with an empty upload or pull, reading
    // the error either way.
    const auto failure = std::string(c.method) == "PUT"
                             ? push_words(*client_, stub_.base_url(), token_, WordsUpload{}).error()
                             : pull_words(*client_, stub_.base_url(), token_).error();
    EXPECT_EQ(failure.kind(), error::AppError::Kind::Sync);
    EXPECT_TRUE(failure.display().starts_with(c.message)) << failure.display();
  }
}

}  // namespace
}  // namespace tarnwick::auth::api
